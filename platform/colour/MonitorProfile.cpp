/*
 * Fetches the profile bytes from the X server over a connection of its own, opened and closed
 * within one call. It finds the root window of the default screen, looks up the atom for the
 * monitor's property name, then reads that property. A step that fails leaves the result empty.
 */
#include "platform/colour/MonitorProfile.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace qv::platform {

namespace {

// Profiles are a few kilobytes; anything larger than this is no profile.
constexpr uint32_t kMaxProfileWords = 16u << 20;

}  // namespace

std::vector<uint8_t> ReadMonitorProfile(int monitor) {
    std::vector<uint8_t> bytes;
    if (monitor < 0 || std::getenv("DISPLAY") == nullptr)
        return bytes;
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    // xcb_connect reports failure through an error state on a non-null connection, which still has
    // to be disconnected.
    if (connection == nullptr || xcb_connection_has_error(connection) != 0) {
        if (connection != nullptr)
            xcb_disconnect(connection);
        return bytes;
    }
    const xcb_setup_t* setup = xcb_get_setup(connection);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    // A DISPLAY of ":0.1" gives screenNumber 1, so the iterator moves on once; rem is 0 when it
    // has run past the last screen.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    const std::string name =
        monitor == 0 ? std::string("_ICC_PROFILE") : "_ICC_PROFILE_" + std::to_string(monitor);
    // The 1 asks for an existing atom: a name the server does not know gives XCB_ATOM_NONE instead
    // of a new atom.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 1, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
    if (atom != nullptr && atom->atom != XCB_ATOM_NONE && screens.rem > 0) {
        // The length limit counts 32-bit words, so 16 << 20 of them are 64 MiB. The 0 after
        // connection leaves the property in place for other readers.
        xcb_get_property_reply_t* property =
            xcb_get_property_reply(connection,
                                   xcb_get_property(connection, 0, screens.data->root, atom->atom,
                                                    XCB_ATOM_ANY, 0, kMaxProfileWords),
                                   nullptr);
        if (property != nullptr && property->format == 8) {
            const int length = xcb_get_property_value_length(property);
            const auto* value = static_cast<const uint8_t*>(xcb_get_property_value(property));
            if (length > 0 && value != nullptr)
                bytes.assign(value, value + length);
        }
        std::free(property);
    }
    std::free(atom);
    xcb_disconnect(connection);
    return bytes;
}

}  // namespace qv::platform

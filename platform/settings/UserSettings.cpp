#include "platform/settings/UserSettings.h"

#include "platform/folders/UserFolders.h"

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <string>
#include <system_error>

namespace qv::platform {

namespace {

// Length of the valid UTF-8 sequence at the start of bytes (shortest form, no surrogates, at
// most U+10FFFF), or 0 when it starts with a byte that no valid sequence does.
size_t Utf8SequenceLength(std::string_view bytes) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    // The lead byte gives the length and the range of the second byte, which rules out
    // longer forms than needed, surrogates and code points beyond U+10FFFF.
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (bytes.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    }
    return length;
}

// One key name or value name as the INI layer stores it, so that distinct names stay distinct
// entries: the layer takes "/" and "\" as group separators, drops empty names and turns every
// invalid UTF-8 byte into the same replacement character. Those bytes, and "%" itself, become
// "%" and two hexadecimal digits; everything else, valid UTF-8 included, is kept, so names
// stored before this escaping read as they did. The empty name becomes "%" alone, which no
// escaped name can equal.
QString StoredName(std::string_view name) {
    if (name.empty())
        return QStringLiteral("%");
    std::string escaped;
    escaped.reserve(name.size());
    for (size_t at = 0; at < name.size();) {
        const char c = name[at];
        const size_t length = Utf8SequenceLength(name.substr(at));
        if (length == 0 || c == '%' || c == '/' || c == '\\') {
            constexpr char kHex[] = "0123456789ABCDEF";
            const auto byte = static_cast<unsigned char>(c);
            escaped += '%';
            escaped += kHex[byte >> 4];
            escaped += kHex[byte & 0x0F];
            ++at;
        } else {
            escaped.append(name.substr(at, length));
            at += length;
        }
    }
    return QString::fromUtf8(escaped.data(), static_cast<qsizetype>(escaped.size()));
}

// "Software\Qorvane\KD" and "Special1" give "Software/Qorvane/KD/Special1", each name
// escaped; empty names between separators are dropped, as the key path means the same key.
QString SettingsKey(std::string_view keyPath, std::string_view name) {
    QString key;
    size_t start = 0;
    while (start <= keyPath.size()) {
        size_t end = keyPath.find('\\', start);
        if (end == std::string_view::npos)
            end = keyPath.size();
        if (end > start)
            key += StoredName(keyPath.substr(start, end - start)) + u'/';
        start = end + 1;
    }
    return key + StoredName(name);
}

// The settings layer drops the lines of the file it cannot parse when it writes the file
// again. Before that, the file as it is now is kept beside it under the first free name of
// "<name>.unreadable", "<name>.unreadable-2", ... , so those lines stay at hand. False when no
// copy could be made (the write must not go ahead then).
bool KeepUnreadableCopy(const std::filesystem::path& file) {
    constexpr int kMaxCopies = 1000;
    for (int n = 1; n <= kMaxCopies; ++n) {
        std::filesystem::path copy = file;
        copy += n == 1 ? ".unreadable" : ".unreadable-" + std::to_string(n);
        std::error_code error;
        if (std::filesystem::copy_file(file, copy, std::filesystem::copy_options::none, error))
            return true;
        if (error != std::errc::file_exists)
            return false;
    }
    return false;
}

// The layer parses a file's groups only as they are asked for, reports a line it cannot parse
// to the one instance that parsed it (instances of one process share the parsed file) and
// drops such lines when it writes the file again. So every group is parsed here, before
// anything else is asked, and a file with such lines is kept as it is first. False when that
// copy was needed and could not be made.
bool ParseWhole(QSettings& settings, const std::filesystem::path& file) {
    settings.allKeys();
    return settings.status() != QSettings::FormatError || KeepUnreadableCopy(file);
}

}  // namespace

std::optional<std::filesystem::path> GetUserSettingsFile() {
    auto appData = GetRoamingAppDataFolder();
    if (!appData)
        return std::nullopt;
    return *appData / "Qorvane" / "Registry.ini";
}

std::string ReadUserString(std::string_view keyPath, std::string_view name) {
    auto file = GetUserSettingsFile();
    if (!file)
        return {};
    QSettings settings(QString::fromStdString(file->string()), QSettings::IniFormat);
    ParseWhole(settings, *file);  // the values that parse read as they are, copy or not
    QByteArray data = settings.value(SettingsKey(keyPath, name)).toByteArray();
    if (data.size() + 1 <= 3)
        return {};
    std::string_view stored(data.constData(), static_cast<size_t>(data.size()));
    return std::string(stored.substr(0, stored.find('\0')));
}

bool WriteUserString(std::string_view keyPath, std::string_view name, std::string_view value) {
    if (value.empty())
        return false;
    auto file = GetUserSettingsFile();
    std::error_code error;
    if (!file || (std::filesystem::create_directories(file->parent_path(), error), error))
        return false;
    const QString path = QString::fromStdString(file->string());
    const QString key = SettingsKey(keyPath, name);
    const QByteArray bytes(value.data(), static_cast<qsizetype>(value.size()));
    {
        QSettings settings(path, QSettings::IniFormat);
        if (!ParseWhole(settings, *file))
            return false;
        settings.setValue(key, bytes);
        settings.sync();
    }
    // Whatever the layer said of the file as it was, the write holds when the value reads back.
    QSettings written(path, QSettings::IniFormat);
    return written.status() == QSettings::NoError && written.value(key).toByteArray() == bytes;
}

}  // namespace qv::platform

#include "platform/settings/UserSettings.h"

#include "platform/folders/UserFolders.h"
#include "platform/text/TextConversion.h"

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <string>
#include <system_error>

namespace qv::platform {

namespace {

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

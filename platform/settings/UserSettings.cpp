#include "platform/settings/UserSettings.h"

#include "platform/folders/UserFolders.h"

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <system_error>

namespace qv::platform {

namespace {

// "Software\Qorvane\KD" and "Special1" give "Software/Qorvane/KD/Special1"; empty
// names between separators are dropped.
QString SettingsKey(std::string_view keyPath, std::string_view name) {
    QString key;
    size_t start = 0;
    while (start <= keyPath.size()) {
        size_t end = keyPath.find('\\', start);
        if (end == std::string_view::npos)
            end = keyPath.size();
        if (end > start)
            key += QString::fromUtf8(keyPath.data() + start, static_cast<qsizetype>(end - start)) +
                   u'/';
        start = end + 1;
    }
    return key + QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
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
    QSettings settings(QString::fromStdString(file->string()), QSettings::IniFormat);
    settings.setValue(SettingsKey(keyPath, name),
                      QByteArray(value.data(), static_cast<qsizetype>(value.size())));
    settings.sync();
    return settings.status() == QSettings::NoError;
}

}  // namespace qv::platform

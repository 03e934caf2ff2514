#include "settings/settings.h"

Settings::Settings() = default;

const RegIniReading &Settings::reading() const {
    if (!m_reading)
        m_reading = m_store.reading();
    return *m_reading;
}

QString Settings::value(const TextSetting &setting) const {
    return value(setting, setting.def.toString());
}

QString Settings::value(const TextSetting &setting, const QString &fallback) const {
    return reading().ReadString(setting.section.toString(), setting.ident.toString(), fallback);
}

int Settings::value(const NumberSetting &setting) const {
    return reading().ReadInteger(setting.section.toString(), setting.ident.toString(), setting.def);
}

bool Settings::value(const FlagSetting &setting) const {
    return reading().ReadBool(setting.section.toString(), setting.ident.toString(), setting.def);
}

void Settings::set(const TextSetting &setting, const QString &value) {
    m_reading.reset();
    m_store.WriteString(setting.section.toString(), setting.ident.toString(), value);
}

void Settings::set(const NumberSetting &setting, int value) {
    m_reading.reset();
    m_store.WriteInteger(setting.section.toString(), setting.ident.toString(), value);
}

void Settings::set(const FlagSetting &setting, bool value) {
    m_reading.reset();
    m_store.WriteBool(setting.section.toString(), setting.ident.toString(), value);
}

/*
 * Gives typed access to the settings table on top of two lazily opened objects: a reading, which
 * serves the `value` overloads, and a store, which serves the `set` overloads. Each `set` drops
 * the reading before it writes, so the next `value` parses the file again and sees the new text.
 */
#include "settings/settings.h"

namespace {
const QString ProgramKey = QStringLiteral("vornemo");
}

Settings::Settings() : m_reading(RegIniReading(rootKeyPath(ProgramKey))) {
    if (!m_reading->hasRootKey()) {
        store();
        // The reading was taken before the store added the root key, so it is out of date; the
        // next `value` call makes a new one.
        m_reading.reset();
    }
}

const RegIniReading &Settings::reading() const {
    if (!m_reading)
        m_reading.emplace(rootKeyPath(ProgramKey));
    return *m_reading;
}

TRegIniFile &Settings::store() {
    if (!m_store)
        m_store.emplace(ProgramKey);
    return *m_store;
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
    // Dropped before the write, so that a write that throws also leaves no old reading behind.
    m_reading.reset();
    store().WriteString(setting.section.toString(), setting.ident.toString(), value);
}

void Settings::set(const NumberSetting &setting, int value) {
    m_reading.reset();
    store().WriteInteger(setting.section.toString(), setting.ident.toString(), value);
}

void Settings::set(const FlagSetting &setting, bool value) {
    m_reading.reset();
    store().WriteBool(setting.section.toString(), setting.ident.toString(), value);
}

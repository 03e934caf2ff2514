#pragma once
// Every value the program keeps in the settings store, in one table: where it
// is stored (section and ident), its type and its default. The program reads
// and writes these values only through Settings, by the table's names.

#include "settings/reginifile.h"

#include <QString>
#include <QStringView>
#include <optional>

struct TextSetting {
    QStringView section;
    QStringView ident;
    QStringView def;
};
struct NumberSetting {
    QStringView section;
    QStringView ident;
    int def;
};
struct FlagSetting {
    QStringView section;
    QStringView ident;
    bool def;
};

// A stored colour with the top bit set names one of the desktop's colours
// instead of a fixed one: these two follow the theme.
constexpr qint32 SystemWindowColor = qint32(0x80000005u);
constexpr qint32 SystemWindowTextColor = qint32(0x80000008u);

// clang-format off
namespace Setting {
// An empty section is a value of the program's root key.
//                                  section               ident        default
inline constexpr TextSetting   FontName       {u"Font",             u"Name",      u"Fixedsys"};
inline constexpr NumberSetting FontSize       {u"Font",             u"Size",      10};
inline constexpr FlagSetting   FontBold       {u"Font",             u"Bold",      false};
inline constexpr FlagSetting   FontItalic     {u"Font",             u"Italic",    false};
inline constexpr FlagSetting   FontUnderline  {u"Font",             u"Underline", false};
inline constexpr FlagSetting   FontStrikeOut  {u"Font",             u"StrikeOut", false};
inline constexpr NumberSetting FontColor      {u"Font",             u"Color",     SystemWindowTextColor};
inline constexpr NumberSetting BackgroundColor{u"Background Color", u"",          SystemWindowColor};
inline constexpr NumberSetting TabWidth       {u"TabWidth",         u"",          2};
inline constexpr FlagSetting   Backup         {u"Backup",           u"",          false};
inline constexpr FlagSetting   WordWrap       {u"WordWrap",         u"",          false};
inline constexpr TextSetting   Extensions     {u"Extensions",       u"",          u"*.txt;*.c;*.cpp;*.h;*.pas;*.bat"};
inline constexpr FlagSetting   ToolBar        {u"ToolBar",          u"",          false};
inline constexpr NumberSetting WindowWidth    {u"Position",         u"Width",     600};
inline constexpr NumberSetting WindowHeight   {u"Position",         u"Height",    400};
inline constexpr NumberSetting WindowTop      {u"Position",         u"Top",       0};
inline constexpr NumberSetting WindowLeft     {u"Position",         u"Left",      0};
} // namespace Setting
// clang-format on

// The settings as one handler sees them: the file is read once, when the
// object is made, and again only after a write. Writes reach the file at once, so two
// running copies of the program see each other's changes at their next
// command. A value of the wrong type throws PlatformError when it is read;
// a missing value, or a number that is no number, gives the default.
class Settings {
public:
    // Like opening the store, adds the program's key to the file when it is
    // missing.
    Settings();

    QString value(const TextSetting &setting) const;
    // The given fallback stands in for the table's default.
    QString value(const TextSetting &setting, const QString &fallback) const;
    int value(const NumberSetting &setting) const;
    bool value(const FlagSetting &setting) const;

    // Failures throw PlatformError.
    void set(const TextSetting &setting, const QString &value);
    void set(const NumberSetting &setting, int value);
    void set(const FlagSetting &setting, bool value);

private:
    const RegIniReading &reading() const;
    TRegIniFile &store();

    // Opened only to write, or to add the missing key: opening reads the file.
    std::optional<TRegIniFile> m_store;
    mutable std::optional<RegIniReading> m_reading;
};

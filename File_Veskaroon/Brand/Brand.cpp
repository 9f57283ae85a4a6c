#include "File_Veskaroon/Brand/Brand.h"
#include "File_Veskaroon/Brand/CaretRest.h"

#include "File_Veskaroon/Brand/DesktopPortal.h"
#include "File_Veskaroon/Brand/Kit.h"
#include "File_Veskaroon/Brand/Symbols.h"

#include "Base/Settings.h"

#include <QApplication>
#include <QLabel>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QPalette>
#include <QRawFont>
#include <QStyleHints>
#include <QWidget>

namespace {

const QString appearanceKey = QStringLiteral("appearance");
const QString brandFamily = QStringLiteral("Fredoka");

Brand::Appearance g_appearance = Brand::Appearance::light;
std::function<bool()> g_schemeProvider;
bool g_brandFontUsable = false;
QString g_brandFace; // the registered family the brand font is asked for by
// The font package names its light, medium and semibold files as families of their own
// ("Fredoka Medium"); the plain family holds only the regular and bold faces.
QStringList g_brandFamilies;
// The desktop's colour scheme as the portal last told it: read once, then kept current by the
// portal's news of a change.
std::optional<bool> g_portalScheme;
bool g_portalAsked = false;
PortalSettingWatcher *g_portalWatcher = nullptr;

QColor rgb(unsigned value)
{
    return QColor((value >> 16) & 0xff, (value >> 8) & 0xff, value & 0xff);
}

// The desktop's own palette, taken before the first brand palette replaces it.
const QPalette &desktopPalette()
{
    static const QPalette palette = QGuiApplication::palette();
    return palette;
}

const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

// The desktop portal's "color-scheme": 1 prefers dark, 2 prefers light, 0 has no preference.
std::optional<bool> brandSchemeFrom(const std::optional<QVariant> &value)
{
    bool ok = false;
    const uint scheme = value ? value->toUInt(&ok) : 0;
    if (!ok || scheme == 0)
        return std::nullopt;
    return scheme == 1;
}

// From the first look on, every change the desktop announces reaches an application that
// follows the system at once.
void brandWatchPortal()
{
    if (g_portalWatcher || !qGuiApp)
        return;
    g_portalWatcher = new PortalSettingWatcher(qGuiApp);
    QObject::connect(g_portalWatcher, &PortalSettingWatcher::changed, g_portalWatcher,
                     [](const QString &group, const QString &key, const QVariant &value) {
                         if (group != appearanceGroup || key != colorSchemeKey)
                             return;
                         g_portalScheme = brandSchemeFrom(value);
                         g_portalAsked = true;
                         if (g_appearance == Brand::Appearance::system)
                             Brand::showAppearance(Brand::Appearance::system);
                     });
}

std::optional<bool> portalPrefersDark()
{
    brandWatchPortal();
    if (!g_portalAsked) {
        g_portalAsked = true;
        g_portalScheme = brandSchemeFrom(DesktopPortal::readSetting(appearanceGroup, colorSchemeKey));
    }
    return g_portalScheme;
}

// The plain font (sfnt) inside a WOFF file, or nothing when the data is not a readable WOFF. The
// font loader reads a WOFF's names and metrics but not its compressed glyph tables, so a face
// registered from the WOFF file itself measures as the brand face yet draws in a fallback.
QByteArray brandSfntFromWoff(const QByteArray &woff)
{
    auto u32 = [&](qsizetype at) -> quint32 {
        if (at < 0 || at + 4 > woff.size())
            return 0;
        const auto *b = reinterpret_cast<const uchar *>(woff.constData() + at);
        return (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
    };
    auto u16 = [&](qsizetype at) -> quint16 { return quint16(u32(at) >> 16); };
    if (woff.size() < 44 || !woff.startsWith("wOFF"))
        return {};
    const quint32 flavor = u32(4);
    const int tables = u16(12);
    if (tables <= 0 || 44 + qsizetype(tables) * 20 > woff.size())
        return {};
    auto put32 = [](QByteArray &out, quint32 v) {
        out.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
    };
    auto put16 = [](QByteArray &out, quint16 v) { out.append(char(v >> 8)).append(char(v)); };
    int power = 1, log2 = 0;
    while (power * 2 <= tables) {
        power *= 2;
        ++log2;
    }
    QByteArray head;
    put32(head, flavor);
    put16(head, quint16(tables));
    put16(head, quint16(power * 16));
    put16(head, quint16(log2));
    put16(head, quint16(tables * 16 - power * 16));
    QByteArray body;
    qsizetype offset = 12 + qsizetype(tables) * 16;
    for (int i = 0; i < tables; ++i) {
        const qsizetype entry = 44 + qsizetype(i) * 20;
        const quint32 tag = u32(entry), at = u32(entry + 4), compLength = u32(entry + 8), origLength = u32(entry + 12),
                      checksum = u32(entry + 16);
        if (qsizetype(at) + qsizetype(compLength) > woff.size())
            return {};
        QByteArray data = woff.mid(at, compLength);
        if (compLength < origLength) {
            QByteArray sized;
            put32(sized, origLength);
            data = qUncompress(sized + data);
        }
        if (quint32(data.size()) != origLength)
            return {};
        put32(head, tag);
        put32(head, checksum);
        put32(head, quint32(offset + body.size()));
        put32(head, origLength);
        body += data;
        while (body.size() % 4)
            body.append('\0');
    }
    return head + body;
}

// Whether the font in `data` reads as a font and has no glyph for some plain Latin letter or digit.
bool brandLacksPlainLetters(const QByteArray &data)
{
    const QRawFont font(data, 12);
    if (!font.isValid())
        return false;
    for (QChar c : QStringLiteral("AZaez09"))
        if (!font.supportsCharacter(c))
            return true;
    return false;
}

bool defaultSystemPrefersDark()
{
    const std::optional<bool> portal = portalPrefersDark();
    if (portal)
        return *portal;
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    if (auto *hints = QGuiApplication::styleHints()) {
        if (hints->colorScheme() != Qt::ColorScheme::Unknown)
            return hints->colorScheme() == Qt::ColorScheme::Dark;
    }
#endif
    if (!qGuiApp)
        return false;
    return desktopPalette().color(QPalette::Window).lightness() < 128;
}

QPalette brandPalette(bool dark)
{
    using S = Brand::Surface;
    QPalette p;
    const QColor window = Brand::color(S::background, dark);
    const QColor base = Brand::color(S::card, dark);
    const QColor text = Brand::color(S::ink, dark);
    const QColor soft = Brand::color(S::softInk, dark);
    const QColor button = Brand::color(S::paleCard, dark);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::Base, base);
        p.setColor(group, QPalette::AlternateBase, Brand::color(S::paleCard, dark));
        p.setColor(group, QPalette::Button, button);
        p.setColor(group, QPalette::ToolTipBase, Brand::color(S::blueCard, dark));
        p.setColor(group, QPalette::ToolTipText, text);
        // White on water500 measures 4.2:1 as the brand face draws it; water600 reads well in both.
        p.setColor(group, QPalette::Highlight, Brand::water600);
        p.setColor(group, QPalette::HighlightedText, Qt::white);
        p.setColor(group, QPalette::Link, Brand::color(S::accent, dark));
        p.setColor(group, QPalette::LinkVisited, Brand::color(S::accent, dark));
        p.setColor(group, QPalette::PlaceholderText, soft);
        p.setColor(group, QPalette::Light, dark ? Brand::water600 : Qt::white);
        p.setColor(group, QPalette::Midlight, dark ? Brand::water700 : Brand::water50);
        p.setColor(group, QPalette::Mid, dark ? Brand::water700 : Brand::water100);
        p.setColor(group, QPalette::Dark, dark ? Brand::night : Brand::water300);
        p.setColor(group, QPalette::Shadow, Brand::outline);
        QColor foreground = text;
        if (group == QPalette::Disabled)
            foreground = soft;
        p.setColor(group, QPalette::WindowText, foreground);
        p.setColor(group, QPalette::Text, foreground);
        p.setColor(group, QPalette::ButtonText, foreground);
        p.setColor(group, QPalette::BrightText, dark ? Qt::white : Brand::outline);
    }
    return p;
}

} // namespace

const QColor Brand::water50 = rgb(0xD3F3FD);
const QColor Brand::water100 = rgb(0xA7E6FB);
const QColor Brand::water200 = rgb(0x6CD2F5);
const QColor Brand::water300 = rgb(0x2FB6E8);
const QColor Brand::water400 = rgb(0x1595CF);
const QColor Brand::water500 = rgb(0x0D76AC);
const QColor Brand::water600 = rgb(0x0E5E8B);
const QColor Brand::water700 = rgb(0x13405E);
const QColor Brand::water800 = rgb(0x0A2A40);
const QColor Brand::green50 = rgb(0xC9F2A4);
const QColor Brand::green100 = rgb(0xA6E66F);
const QColor Brand::green200 = rgb(0x5FB827);
const QColor Brand::green300 = rgb(0x46931B);
const QColor Brand::green400 = rgb(0x377019);
const QColor Brand::veskLight = rgb(0x9FD36B);
const QColor Brand::veskGreen = rgb(0x5A9E2B);
const QColor Brand::veskDark = rgb(0x244515);
const QColor Brand::pink50 = rgb(0xFFD3E6);
const QColor Brand::pink100 = rgb(0xFFADD0);
const QColor Brand::pink200 = rgb(0xFF7FB4);
const QColor Brand::yellow50 = rgb(0xFFE27A);
const QColor Brand::yellow100 = rgb(0xFFD23F);
const QColor Brand::outline = rgb(0x0A2A40);
const QColor Brand::night = rgb(0x0A2A40);

QString Brand::rawValue(Appearance appearance)
{
    switch (appearance) {
    case Appearance::light:
        return QStringLiteral("light");
    case Appearance::dark:
        return QStringLiteral("dark");
    case Appearance::system:
        return QStringLiteral("system");
    }
    return QStringLiteral("light");
}

std::optional<Brand::Appearance> Brand::appearanceFromRawValue(const QString &text)
{
    for (Appearance a : {Appearance::light, Appearance::dark, Appearance::system}) {
        if (rawValue(a) == text)
            return a;
    }
    return std::nullopt;
}

Brand::Appearance Brand::storedAppearance(const Settings &settings)
{
    return appearanceFromRawValue(settings.string(appearanceKey)).value_or(Appearance::light);
}

QColor Brand::color(Surface surface, bool dark)
{
    struct Pair {
        unsigned light, dark;
    };
    static constexpr Pair table[] = {
        {0xEEFBFF, 0x0B2131}, // background
        {0xEEFBFF, 0x10304A}, // paleCard
        {0xFFFFFF, 0x143A57}, // card
        {0xD3F3FD, 0x1D4C6E}, // blueCard
        {0xC9F2A4, 0x2C5A1F}, // greenCard
        {0xFFE4EF, 0x4A1F33}, // pinkCard
        {0x13405E, 0xEEFBFF}, // ink
        {0x0E5E8B, 0xA7E6FB}, // softInk
        {0x0D76AC, 0x6CD2F5}, // accent
        {0xB42318, 0xFFB4A9}, // warning
        {0x377019, 0xA6E66F}, // success
        {0x9A3412, 0xFFC27A}, // caution
    };
    const Pair &pair = table[static_cast<int>(surface)];
    return rgb(dark ? pair.dark : pair.light);
}

Brand::Appearance Brand::appearance()
{
    return g_appearance;
}

bool Brand::isDark()
{
    switch (g_appearance) {
    case Appearance::dark:
        return true;
    case Appearance::system:
        return systemPrefersDark();
    case Appearance::light:
        break;
    }
    return false;
}

bool Brand::systemPrefersDark()
{
    return g_schemeProvider ? g_schemeProvider() : defaultSystemPrefersDark();
}

void Brand::setSystemSchemeProvider(std::function<bool()> provider)
{
    g_schemeProvider = std::move(provider);
}

void Brand::applyAppearance(Appearance appearance, Settings &settings)
{
    settings.setString(appearanceKey, rawValue(appearance));
    showAppearance(appearance);
}

void Brand::showAppearance(Appearance appearance)
{
    if (qGuiApp)
        (void)desktopPalette(); // taken before the brand palette replaces it
    g_appearance = appearance;
    if (qGuiApp)
        QGuiApplication::setPalette(brandPalette(isDark()));
    // A desktop theme may give menus a palette of their own, put back whenever the application's
    // palette changes; the brand's is set for them by name, so menus follow the appearance too.
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        for (const char *className : {"QMenu", "QMenuBar"})
            QApplication::setPalette(brandPalette(isDark()), className);
    }
    emit notifier()->changed();
}

bool Brand::registerBrandFont(const QString &folder)
{
    if (!qGuiApp)
        return false;
    QDir dir(folder);
    // WOFF2 files are left out: the font loader of this Qt misreads their names.
    const QStringList files = dir.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf"), QStringLiteral("*.woff")},
                                            QDir::Files, QDir::Name);
    bool registered = false;
    for (const QString &name : files) {
        int id = -1;
        QByteArray sfnt;
        if (name.endsWith(QLatin1String(".woff"), Qt::CaseInsensitive)) {
            QFile file(dir.filePath(name));
            sfnt = file.open(QIODevice::ReadOnly) ? brandSfntFromWoff(file.readAll()) : QByteArray();
        } else {
            QFile file(dir.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                sfnt = file.readAll();
        }
        // A subset file of accented letters alone registers under the same family and weight as
        // the full face; when the font matcher picks it, every plain letter is drawn by a fallback
        // face. Such files are left out.
        if (!sfnt.isEmpty() && brandLacksPlainLetters(sfnt))
            continue;
        if (!sfnt.isEmpty() && name.endsWith(QLatin1String(".woff"), Qt::CaseInsensitive))
            id = QFontDatabase::addApplicationFontFromData(sfnt);
        if (id < 0)
            id = QFontDatabase::addApplicationFont(dir.filePath(name));
        if (id < 0)
            continue;
        bool brand = false;
        for (const QString &family : QFontDatabase::applicationFontFamilies(id)) {
            if (!family.startsWith(brandFamily))
                continue;
            brand = true;
            if (!g_brandFamilies.contains(family))
                g_brandFamilies << family;
            // The plain family name wins over a named style's family ("Fredoka Light").
            if (g_brandFace.isEmpty() || family == brandFamily)
                g_brandFace = family;
        }
        if (!brand)
            QFontDatabase::removeApplicationFont(id);
        registered = registered || brand;
    }
    g_brandFontUsable = !g_brandFace.isEmpty();
    return registered;
}

bool Brand::hasBrandFont()
{
    return g_brandFontUsable;
}

int Brand::weightAxisValue(QFont::Weight weight)
{
    if (weight <= QFont::Light)
        return 300;
    if (weight <= QFont::Normal)
        return 400;
    if (weight <= QFont::Medium)
        return 500;
    if (weight <= QFont::DemiBold)
        return 600;
    return 700;
}

QFont Brand::brandFont(qreal size, QFont::Weight weight)
{
    QFont font;
    font.setPointSizeF(size);
    if (g_brandFontUsable) {
        const int axis = weightAxisValue(weight);
        // The face of that weight where the package gives it a family of its own, with the plain
        // family (regular and bold) behind it.
        const char *named = axis == 300 ? " Light" : axis == 500 ? " Medium" : axis == 600 ? " SemiBold" : nullptr;
        QStringList families;
        if (named && g_brandFamilies.contains(g_brandFace + QLatin1String(named)))
            families << g_brandFace + QLatin1String(named);
        families << g_brandFace;
        font.setFamilies(families);
        font.setWeight(static_cast<QFont::Weight>(axis));
        if (QFontInfo(font).family().startsWith(brandFamily))
            return font;
    }
    return roundedFont(size, weight);
}

QFont Brand::roundedFont(qreal size, QFont::Weight weight)
{
    QFont font;
    font.setPointSizeF(size);
    // Rounded faces that desktops commonly carry, then the desktop's own sans face.
    font.setFamilies({QStringLiteral("Nunito"), QStringLiteral("Quicksand"), QStringLiteral("Varela Round"),
                      QStringLiteral("M PLUS Rounded 1c"), QStringLiteral("Comfortaa"),
                      QFontDatabase::systemFont(QFontDatabase::GeneralFont).family()});
    font.setStyleHint(QFont::SansSerif);
    font.setWeight(weight);
    return font;
}

void Brand::setUpApplication()
{
    if (!hasBrandFont())
        registerBrandFont(bundledFontFolder());
    // Every text that names no face of its own (controls, lists, menus, tooltips) is drawn in the
    // brand face at the desktop's own size; the kit's styles set their sizes over it.
    if (qApp) {
        const QFont desktop = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        const qreal size = desktop.pointSizeF() > 0 ? std::max<qreal>(desktop.pointSizeF() + 1, 10) : 10;
        QApplication::setFont(brandFont(size));
    }
    brandWatchPortal();
    Symbols::installSymbolDrawing();
    // Carets stop blinking when nobody types, as the desktop's do.
    CaretRest::install();
}

QLabel *Brand::plainLabel(const QString &text, const QString &styleTemplate, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setText(text);
    setStyle(label, styleTemplate);
    return label;
}

QLabel *Brand::plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel *Brand::captionLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setForegroundRole(QPalette::PlaceholderText);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    return label;
}

QString Brand::resolveStyle(const QString &styleTemplate, bool dark)
{
    struct Name {
        const char *name;
        std::optional<Surface> surface;
        const QColor *fixed;
    };
    // Longer names first, so "@water100" is not read as "@water10".
    static const Name names[] = {
        {"background", Surface::background, nullptr}, {"paleCard", Surface::paleCard, nullptr},
        {"blueCard", Surface::blueCard, nullptr},     {"greenCard", Surface::greenCard, nullptr},
        {"pinkCard", Surface::pinkCard, nullptr},     {"softInk", Surface::softInk, nullptr},
        {"accent", Surface::accent, nullptr},         {"warning", Surface::warning, nullptr},
        {"success", Surface::success, nullptr},       {"caution", Surface::caution, nullptr},
        {"card", Surface::card, nullptr},
        {"ink", Surface::ink, nullptr},               {"outline", std::nullopt, &outline},
        {"night", std::nullopt, &night},              {"water100", std::nullopt, &water100},
        {"water200", std::nullopt, &water200},        {"water300", std::nullopt, &water300},
        {"water400", std::nullopt, &water400},        {"water500", std::nullopt, &water500},
        {"water600", std::nullopt, &water600},        {"water700", std::nullopt, &water700},
        {"water800", std::nullopt, &water800},        {"water50", std::nullopt, &water50},
        {"green100", std::nullopt, &green100},        {"green200", std::nullopt, &green200},
        {"green300", std::nullopt, &green300},        {"green400", std::nullopt, &green400},
        {"green50", std::nullopt, &green50},          {"veskLight", std::nullopt, &veskLight},
        {"veskGreen", std::nullopt, &veskGreen},      {"veskDark", std::nullopt, &veskDark},
        {"pink100", std::nullopt, &pink100},          {"pink200", std::nullopt, &pink200},
        {"pink50", std::nullopt, &pink50},            {"yellow100", std::nullopt, &yellow100},
        {"yellow50", std::nullopt, &yellow50},
    };
    QString out;
    out.reserve(styleTemplate.size());
    for (qsizetype i = 0; i < styleTemplate.size(); ++i) {
        if (styleTemplate[i] != QLatin1Char('@')) {
            out += styleTemplate[i];
            continue;
        }
        bool replaced = false;
        for (const Name &n : names) {
            const QLatin1String name(n.name);
            if (styleTemplate.mid(i + 1, name.size()) == name) {
                const QColor c = n.surface ? color(*n.surface, dark) : *n.fixed;
                out += c.name(QColor::HexRgb).toUpper();
                i += name.size();
                replaced = true;
                break;
            }
        }
        if (!replaced)
            out += styleTemplate[i];
    }
    return out;
}

void Brand::setStyle(QWidget *widget, const QString &styleTemplate)
{
    if (!widget)
        return;
    const QString sheet = resolveStyle(styleTemplate, isDark());
    widget->setProperty("_brandStyle", styleTemplate);
    widget->setProperty("_brandStyleResolved", sheet);
    widget->setStyleSheet(sheet);
}

void Brand::follow(QObject *context, std::function<void()> apply)
{
    if (!apply)
        return;
    apply();
    QObject::connect(notifier(), &BrandNotifier::changed, context, std::move(apply));
}

BrandNotifier *Brand::notifier()
{
    static BrandNotifier *instance = [] {
        auto *made = new BrandNotifier;
        // Style sheets are resolved again before anything else follows the switch: re-polishing
        // a widget under a style sheet gives it back the palette it had when last polished, which
        // would undo colours set by role earlier in the same switch.
        QObject::connect(made, &BrandNotifier::changed, [] {
            for (QWidget *w : QApplication::allWidgets()) {
                // A templated sheet, unless its widget has since been given one of another kind.
                const QVariant t = w->property("_brandStyle");
                if (t.isValid() && w->styleSheet() == w->property("_brandStyleResolved").toString()) {
                    const QString sheet = resolveStyle(t.toString(), isDark());
                    w->setProperty("_brandStyleResolved", sheet);
                    w->setStyleSheet(sheet);
                }
            }
        });
        return made;
    }();
    return instance;
}

#pragma once

// The shared look of every screen: the brand palette, the appearance-dependent surface and text
// colours, the brand face with its rounded fallback, and the user's appearance choice.

#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class Settings;
class BrandNotifier;
class QLabel;
class QWidget;

class Brand {
public:
    // The user's appearance choice, stored under "appearance" as its raw value.
    enum class Appearance { light, dark, system };

    static QString rawValue(Appearance appearance);
    // Exactly "light", "dark" or "system"; anything else is no choice.
    static std::optional<Appearance> appearanceFromRawValue(const QString &text);
    // The stored choice; a missing or unknown value means light.
    static Appearance storedAppearance(const Settings &settings);

    // Fixed colours: the same in both appearances.
    static const QColor water50, water100, water200, water300, water400, water500, water600, water700, water800;
    static const QColor green50, green100, green200, green300, green400;
    static const QColor veskLight, veskGreen, veskDark;
    static const QColor pink50, pink100, pink200;
    static const QColor yellow50, yellow100;
    // Every cartoon outline and hard shadow; the same value as water800.
    static const QColor outline;
    static const QColor night;
    // `color` with its opacity set to `alpha` (0 to 1).
    static QColor withAlpha(QColor color, qreal alpha)
    {
        color.setAlphaF(float(alpha));
        return color;
    }

    // The colours that switch between the light pond and deep water at night.
    // `warning` is the ink of error lines and destructive buttons, `success` of a good outcome,
    // `caution` of a line that asks for care; each reads on every card of its appearance.
    enum class Surface { background, paleCard, card, blueCard, greenCard, pinkCard, ink, softInk, accent, warning, success, caution };
    // The value of `surface` in the light or the dark appearance.
    static QColor color(Surface surface, bool dark);
    // The value in the appearance the application shows now.
    static QColor color(Surface surface) { return color(surface, isDark()); }

    static QColor background() { return color(Surface::background); }
    static QColor paleCard() { return color(Surface::paleCard); }
    static QColor card() { return color(Surface::card); }
    static QColor blueCard() { return color(Surface::blueCard); }
    static QColor greenCard() { return color(Surface::greenCard); }
    static QColor pinkCard() { return color(Surface::pinkCard); }
    static QColor ink() { return color(Surface::ink); }
    static QColor softInk() { return color(Surface::softInk); }
    static QColor accent() { return color(Surface::accent); }

    // The appearance applied last (light until applyAppearance runs).
    static Appearance appearance();
    // Whether the application draws in the dark appearance now: dark, or system while the desktop
    // prefers dark.
    static bool isDark();
    // Whether the desktop prefers a dark colour scheme. The default asks the desktop portal's
    // "color-scheme" setting once and otherwise judges the desktop's own window colour; a test or
    // another desktop integration can put its own answer in place (an empty function restores
    // the default).
    static bool systemPrefersDark();
    static void setSystemSchemeProvider(std::function<bool()> provider);

    // Stores the choice under "appearance" and redraws the whole application in it at once: the
    // application palette is rebuilt from the brand colours of the resulting appearance, with the
    // tint water600 as the highlight. Main thread only.
    static void applyAppearance(Appearance appearance, Settings &settings);
    // Applies without storing (the launch applies the stored choice this way).
    static void showAppearance(Appearance appearance);

    // The brand face: registers every font file (TrueType, OpenType, WOFF) in `folder` whose
    // family begins with "Fredoka", such as the static weights of the Fredoka font package.
    // A missing folder or a file that does not load is silent; returns whether a brand face came
    // from `folder`.
    static bool registerBrandFont(const QString &folder);
    // Whether a registered font gives the brand family.
    static bool hasBrandFont();
    // The value of the brand font's weight axis for a weight: light and thinner 300, regular 400,
    // medium 500, semibold 600, anything heavier 700.
    static int weightAxisValue(QFont::Weight weight);
    // The brand face at `size` points and the weight's axis value; without it a rounded system
    // face of the same size and weight.
    static QFont brandFont(qreal size, QFont::Weight weight = QFont::Normal);
    // The rounded system face brandFont falls back to.
    static QFont roundedFont(qreal size, QFont::Weight weight = QFont::Normal);

    // The folder of the bundled brand font files.
    static QString bundledFontFolder() { return QStringLiteral(":/brand/fonts"); }
    // Makes the application draw in the brand look before any window is built: registers the
    // bundled brand face, draws every object's named symbol (Symbols::installSymbolDrawing) and rests
    // idle carets (CaretRest::install).
    static void setUpApplication();

    // Runs `apply` now and again after every applied appearance, for as long as `context` lives:
    // the way a view that sets resolved colours (style sheets, fixed palettes) follows the choice.
    static void follow(QObject *context, std::function<void()> apply);

    // Sets `widget`'s style sheet from a template whose colours are brand names after an "@":
    // "@ink", "@softInk", "@accent", "@card", "@paleCard", "@blueCard", "@greenCard", "@pinkCard"
    // and "@background" resolve in the appearance shown, and again after every switch; the fixed
    // colours ("@outline", "@yellow50", "@water100", ...) are the same in both.
    static void setStyle(QWidget *widget, const QString &styleTemplate);
    // A word-wrapping label of plain text styled from `styleTemplate` (as setStyle).
    static QLabel *plainLabel(const QString &text, const QString &styleTemplate, QWidget *parent);
    // A one-line label of plain text in the palette's look: names and figures never read as markup.
    static QLabel *plainLabel(const QString &text, QWidget *parent);
    // A small wrapping note of plain text in the palette's placeholder colour.
    static QLabel *captionLabel(const QString &text, QWidget *parent);
    // The template with its colour names replaced by "#RRGGBB" values for the light or dark appearance.
    static QString resolveStyle(const QString &styleTemplate, bool dark);

    // Emits `changed` after every applied appearance, so that views holding resolved colours can
    // take them again.
    static BrandNotifier *notifier();
};

// A fill for the cartoon styles: a fixed colour or a surface that follows the appearance. Two
// fills are equal when they are the same surface or the same fixed colour.
class BrandFill {
public:
    BrandFill(const QColor &color) : m_color(color) {}
    BrandFill(Brand::Surface surface) : m_surface(surface) {}

    QColor resolved() const { return m_surface ? Brand::color(*m_surface) : m_color; }
    std::optional<Brand::Surface> surface() const { return m_surface; }
    bool operator==(const BrandFill &other) const
    {
        return m_surface == other.m_surface && (m_surface || m_color == other.m_color);
    }

private:
    QColor m_color;
    std::optional<Brand::Surface> m_surface;
};

class BrandNotifier : public QObject {
    Q_OBJECT
signals:
    void changed();
};

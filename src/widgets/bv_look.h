#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <functional>

class QAbstractButton;
class QApplication;
class QPushButton;
class QWidget;

// The program's look in one place: the theme seed and every colour a widget,
// painter or style sheet uses, the spacing and corner radii, the font sizes,
// and the shared controls built from them. Widgets name a role here; no other
// file writes a colour.
namespace BvLook {

// The teal the application palette grows from.
inline const QColor seed{0x21, 0x71, 0x85};

// Colours by role.
namespace Colour {
// The application palette.
inline const QColor window{0xf6, 0xf9, 0xfa};
inline const QColor base{0xff, 0xff, 0xff};
inline const QColor alternateBase{0xec, 0xf3, 0xf5};
inline const QColor button{0xe6, 0xf0, 0xf2};
inline const QColor text{0x1b, 0x24, 0x27};
// Text and marks on the seed colour and on the dark rail and drawer.
inline const QColor onDark{0xff, 0xff, 0xff};

// Filled and outlined buttons of the seed colour.
inline const QColor seedHover{0x1b, 0x5f, 0x70};
inline const QColor seedDisabled{0x9d, 0xc0, 0xc9};
inline const QColor seedTint{0xee, 0xf6, 0xf8};
// The sign-in and PIN buttons while they cannot be used.
inline const QColor seedMuted{0x8f, 0xb7, 0xc1};
// A deeper teal: the chosen chip's text and an active sort mark.
inline const QColor seedDeep{0x0f, 0x4c, 0x5c};

// Texts.
inline const QColor title{0x1f, 0x4e, 0x79}; // navy: page and chart titles
inline const QColor mutedText{0x5f, 0x6b, 0x72}; // explanations, counts
inline const QColor labelText{0x6b, 0x76, 0x80}; // small labels above values
inline const QColor captionText{0x61, 0x61, 0x61}; // field captions and their marks
inline const QColor disabledText{0x9e, 0xa8, 0xad};
inline const QColor helpText{0x5f, 0x6f, 0x78}; // explanations under settings
inline const QColor fieldError{0xb0, 0x00, 0x20};
inline const QColor formError{0xc6, 0x28, 0x28}; // settings and PIN errors
inline const QColor signInError{0x9e, 0x1b, 0x2b};
inline const QColor inactiveMark{0x9e, 0x9e, 0x9e}; // a sort mark of an unsorted column

// The workspace's rail and drawer.
inline const QColor rail{0x0f, 0x3d, 0x49};
inline const QColor drawer{0x12, 0x35, 0x4f};
inline const QColor drawerLine{0x3c, 0x5f, 0x77};
inline const QColor drawerHeading{0x9f, 0xc3, 0xd1};
inline const QColor drawerSelected{0x1f, 0x5a, 0x73};

// Cards, papers and tables.
inline const QColor paperBorder{0xd5, 0xe6, 0xee};
inline const QColor paperShadow{0x1f, 0x4e, 0x79, 28};
inline const QColor cardBorder{0xdf, 0xe7, 0xec};
// The outline of the fields of a workspace entity record.
inline const QColor fieldOutline{0x00, 0x00, 0x00};
inline const QColor rowShade{0xf1, 0xf6, 0xf8}; // every other table line
inline const QColor tableHeader{0xe3, 0xee, 0xf2};
inline const QColor tableHeaderText{0x1d, 0x36, 0x40};
inline const QColor tableHeaderHover{0xd4, 0xe6, 0xec};
inline const QColor tableHeaderChecked{0xcb, 0xe1, 0xe8};
inline const QColor tableHeaderCheckedText{0x17, 0x50, 0x5e};
// The entity list: its header band, the rule under each line and the filter
// chips.
inline const QColor listHeader{0xf3, 0xf8, 0xfa};
inline const QColor lineRule{0xe3, 0xec, 0xf0};
inline const QColor chipText{0x25, 0x42, 0x4d};
inline const QColor chipBorder{0xb8, 0xd3, 0xdc};
inline const QColor chipChecked{0xd3, 0xeb, 0xf1};

// The camera pages: the black page, the frame that shows where to hold a
// code, and the dark panel of texts over the bottom of the picture.
inline const QColor cameraPage{0x00, 0x00, 0x00};
inline const QColor cameraFrame{0xff, 0xff, 0xff};
inline const QColor cameraPanel{0x00, 0x00, 0x00, 170};
// The class marks of debt documents: green, blue, red and black.
inline const QColor debtClassA{0x2e, 0x7d, 0x32};
inline const QColor debtClassB{0x15, 0x65, 0xc0};
inline const QColor debtClassC{0xc6, 0x28, 0x28};
inline const QColor debtClassD{0x21, 0x21, 0x21};
// The notice box of the cancel dialog.
inline const QColor noticeAmber{0xff, 0xf4, 0xd6};

// Key figures and charts of the dashboard, by what they count.
inline const QColor figureDebt{0xc2, 0x41, 0x4b};
inline const QColor figureSales{0x16, 0x86, 0x5b};
inline const QColor figureWarning{0xd9, 0x77, 0x06};
inline const QColor figureWork{0x6d, 0x5b, 0xd0};

// Layers over a window.
inline const QColor drawerBackdrop{0x00, 0x00, 0x00, 90};
inline const QColor busyVeil{0x00, 0x00, 0x00, 51};
inline const QColor toast{0x32, 0x32, 0x32, 235};
inline const QColor toastAction{0x8a, 0xb4, 0xf8};
// The ring around the control that has the keyboard focus: amber, seen on
// white, on teal and on the dark rail alike.
inline const QColor focusMark{0xf5, 0x9e, 0x0b};
// The band behind the title on the start-up picture.
inline const QColor splashBand{0xf9, 0xfa, 0xfd};
// The sky of the start-up picture below the seed colour (middle, then bottom).
inline const QColor splashSky{0x6f, 0xb0, 0xc0};
inline const QColor splashSkyEnd{0xf4, 0xf8, 0xfb};
// The classic point-of-sale pages: the dark page around the fixed canvas,
// the canvas, its grey-blue texts, grey and blue buttons and the frame of
// a selected button.
inline const QColor classicPage{0x3a, 0x3d, 0x40};
inline const QColor classicCanvas{0xe4, 0xe8, 0xec};
inline const QColor classicText{0x4a, 0x5a, 0x6e};
inline const QColor classicButton{0xc9, 0xcf, 0xd5};
inline const QColor classicKey{0x9c, 0xc3, 0xe8};
inline const QColor classicButtonText{0x1f, 0x2d, 0x3a};
inline const QColor classicButtonBorder{0x8a, 0x95, 0xa0};
inline const QColor classicSelected{0xf0, 0x8c, 0x00};
// The table selector: the gradients of a free, an occupied and a table of
// unknown state (top, then bottom), and its green confirm button.
inline const QColor classicTableFree{0xc9, 0xcb, 0xd6};
inline const QColor classicTableFreeEnd{0xae, 0xb2, 0xc3};
inline const QColor classicTableOccupied{0xff, 0xe2, 0xb8};
inline const QColor classicTableOccupiedEnd{0xd7, 0x9a, 0x52};
inline const QColor classicTableUnknown{0xf7, 0xf8, 0xfa};
inline const QColor classicTableUnknownEnd{0xe3, 0xe6, 0xeb};
inline const QColor classicConfirm{0x2e, 0x7d, 0x32};
inline const QColor classicConfirmHover{0x25, 0x66, 0x29};
// The sales screen: the selected ticket line and a line's details, the rules
// between its blocks, the frame of the keypad field being typed, the notice
// banner over the canvas.
inline const QColor classicLineSelected{0xd6, 0xe2, 0xee};
inline const QColor classicSeparator{0x9a, 0xa6, 0xb3};
// The boxes the sales screen draws on the shared background: the clock's
// panel, the fields' label chips and the edge of the lines' list.
inline const QColor classicPanel{0xee, 0xf1, 0xf4};
inline const QColor classicChip{0xdf, 0xe4, 0xe9};
inline const QColor classicListEdge{0xd5, 0xdb, 0xe1};
inline const QColor classicRule{0xb6, 0xc0, 0xca};
inline const QColor classicFieldActive{0x6d, 0x7f, 0x93};
inline const QColor classicBanner{0x28, 0x30, 0x3a, 220};
// A button without a picture: its raised face (top, then bottom), darker
// while selected, and its caption with a light emboss.
inline const QColor classicFace{0xf2, 0xf3, 0xf6};
inline const QColor classicFaceEnd{0xc9, 0xcb, 0xd6};
inline const QColor classicFaceSelected{0xb8, 0xbc, 0xc8};
inline const QColor classicFaceSelectedEnd{0x9a, 0x9f, 0xae};
inline const QColor classicCaption{0x33, 0x36, 0x3d};
inline const QColor classicCaptionEmboss{0xff, 0xff, 0xff, 170};
// The article button's "+N" pill with its shadow.
inline const QColor classicBadge{0xff, 0x8a, 0x00, 234};
inline const QColor classicBadgeShadow{0x00, 0x00, 0x00, 50};
// The brand header: its ground (top, then bottom) and the brand's blue.
inline const QColor classicHeader{0xf1, 0xf4, 0xf8};
inline const QColor classicHeaderEnd{0xd5, 0xdd, 0xe7};
inline const QColor classicBrand{0x19, 0x76, 0xa3};
// The colour a user has until one is chosen (saved with the user).
inline const QColor userDefault{0x22, 0x8b, 0x62};
// The footer of the point-of-sale pages: its grey text on a light veil.
inline const QColor footerText{0x75, 0x75, 0x75};
inline const QColor footerVeil{0xff, 0xff, 0xff, 200};
// The salesperson terminal: its notice box, its inputs' fill, outline and
// focused outline, the figures of a line sent and the mark of a line whose
// outcome is unknown.
inline const QColor noticeFill{0xff, 0xf3, 0xe0};
inline const QColor noticeBorder{0xfb, 0x8c, 0x00};
inline const QColor inputFill{0xf3, 0xf5, 0xf7};
inline const QColor inputOutline{0xb4, 0xbe, 0xc6};
inline const QColor inputFocus{0xfb, 0x8c, 0x00};
inline const QColor lineFigures{0x2e, 0x7d, 0x32};
inline const QColor lineUnconfirmed{0xc6, 0x28, 0x28};
// The stock terminal's send symbol: an article that is counted, one that is not.
inline const QColor stockSend{0x2e, 0x7d, 0x32};
inline const QColor stockSendOff{0x9e, 0x9e, 0x9e};
// The unlock-pattern grid of a service order: its border, the lines
// between drawn dots, a drawn dot and a free one.
inline const QColor patternBorder{0xb9, 0xb9, 0xb9};
inline const QColor patternLine{0x66, 0x66, 0x66};
inline const QColor patternDotDrawn{0x77, 0x77, 0x77};
inline const QColor patternDotFree{0xc9, 0xc9, 0xc9};
// A section saved: the short green word beside its button.
inline const QColor savedText{0x2e, 0x7d, 0x32};
// The assistant: the bubble of what the user wrote (the answer's is white).
inline const QColor userBubble{0xe3, 0xf2, 0xfd};
// The kanban boards: a card's progress track and divider, the error
// banner, the card dialog's dark buttons (and while disabled), its header
// band, a field that cannot be changed and a chosen reaction.
inline const QColor progressTrack{0xe0, 0xe0, 0xe0};
inline const QColor cardDivider{0xd0, 0xd0, 0xd0};
inline const QColor errorBanner{0xfd, 0xec, 0xea};
inline const QColor darkButton{0x26, 0x32, 0x38};
inline const QColor darkButtonDisabled{0x90, 0xa4, 0xae};
inline const QColor cardBand{0xe0, 0xf2, 0xf1};
inline const QColor readOnlyField{0xee, 0xee, 0xee};
inline const QColor reactionChosen{0x00, 0x96, 0x88};
// A board's column: its ground, its ground while a card that may drop there
// is over it, and its border; a card's border.
inline const QColor kanbanColumn{0xf9, 0xf9, 0xfc};
inline const QColor kanbanDrop{0xd4, 0xec, 0xef};
inline const QColor kanbanColumnBorder{0xd6, 0xd6, 0xd6};
inline const QColor kanbanCardBorder{0x6e, 0x88, 0xb1};
// The assistant's answer chart: its axes, grid lines and labels.
inline const QColor chartAxis{0xb7, 0xc5, 0xd3};
inline const QColor chartGrid{0xe3, 0xe9, 0xef};
inline const QColor chartLabel{0x66, 0x78, 0x8a};
} // namespace Colour

// Spacing and sizes, in logical pixels.
namespace Space {
constexpr int paper = 14; // inside a paper card, and around the workspace's body
constexpr int buttonHeight = 36;
constexpr int minimumFieldWidth = 120;
} // namespace Space

namespace Radius {
constexpr int button = 8;
constexpr int card = 10;
constexpr int paper = 14;
constexpr int compactButton = 6; // the sign-in and PIN buttons
constexpr int chip = 16;
constexpr int signInCard = 18;
constexpr int dialog = 16; // a dialog drawn as a card
} // namespace Radius

// Font sizes, as factors of the interface font's size.
namespace FontSize {
constexpr double signInTitle = 2.0;
constexpr double settingsTitle = 1.8;
constexpr double failureTitle = 1.6;
constexpr double pageTitle = 1.5;
constexpr double lockedTitle = 1.4;
constexpr double moduleTitle = 1.35;
constexpr double dialogTitle = 1.3;
constexpr double sectionTitle = 1.25;
constexpr double barTitle = 1.2;
constexpr double hint = 0.85; // hints, small labels, chart marks
constexpr double small = 0.8; // captions and the header's company block
// A key figure of the dashboard, in points.
constexpr double figurePoints = 31;
// A drawer section title, in pixels.
constexpr int sectionPixels = 11;
} // namespace FontSize

// `font` at `factor` times its size.
QFont scaled(QFont font, double factor, bool bold = false);
// A colour as a style sheet writes it: "#rrggbb", or rgba() when translucent.
QString css(const QColor &colour);
// The kinds of button the screens use: filled teal, outlined teal, and the
// text button (the seed's words on the ground, no frame, a light tint under
// the pointer); `textOnDark` is the text button on a teal bar or a dark
// page, its words white.
enum class ButtonKind { filled, outlined, text, textOnDark };
// The style sheet of a button of `kind`, its rules written for `selector`: a
// bar that styles all its buttons with one sheet tells them apart by a
// property ("QPushButton[bvButton=\"text\"]").
QString buttonSheet(ButtonKind kind, const QString &selector = QStringLiteral("QPushButton"));
// The style sheet of the filled (or, `secondary`, outlined) teal button.
QString buttonSheet(bool secondary = false);
// Gives a push or tool button the look of `kind` (its own sheet, a pointing
// hand, at least 36 high) and marks it with the property "bvButton" ("filled", "outlined",
// "text" for both text kinds).
void setButtonKind(QAbstractButton *button, ButtonKind kind);
// The style sheet of a choice chip (outlined and round, filled light when
// chosen), `verticalPadding` pixels above and below its text.
QString chipSheet(int verticalPadding);
// A tool tip that shows server or user text as written: a tool tip would
// otherwise read anything that looks like markup as markup.
QString plainToolTip(const QString &text);

// The application's style, palette (grown from the seed) and font (Roboto,
// from the system's fonts). Every button shows a ring while it has the
// keyboard focus, and Enter presses the focused button as Space does.
void applyTheme(QApplication *application);

} // namespace BvLook

// A button 36 high with the label translated (and kept translated): filled
// teal, or outlined when `secondary`.
QPushButton *bvButton(const QString &label, std::function<void()> action, bool secondary = false,
                      QWidget *parent = nullptr);
// A text button with the label translated (and kept translated).
QPushButton *bvTextButton(const QString &label, std::function<void()> action, QWidget *parent = nullptr);

// The workspace card: `content` inside a white box with rounded corners, a
// thin light-blue border, a soft shadow below and 14 pixels of inner space.
QWidget *bvPaper(QWidget *content);

// The width a field may take: the wanted width, or less when the window is
// narrower than that plus the reserve; never under 120.
int bvFitWidth(const QWidget *context, int wanted, int horizontalReserve = 170);

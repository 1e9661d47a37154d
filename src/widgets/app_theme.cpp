/*
 * Gives the application the Fusion style, a light palette built around the seed colour and, where
 * installed, Roboto as its font.
 */
#include "widgets/app_theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>
#include <QStyleFactory>

namespace AppTheme {

void apply(QApplication *application)
{
    application->setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Starting from the current palette leaves the roles not named below as they were.
    QPalette palette = application->palette();
    palette.setColor(QPalette::Window, QColor(0xf6, 0xf9, 0xfa));
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, QColor(0xec, 0xf3, 0xf5));
    palette.setColor(QPalette::Highlight, seed);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Button, QColor(0xe6, 0xf0, 0xf2));
    // A factor of 115 divides the colour's brightness by 1.15, here from 133 to about 116.
    palette.setColor(QPalette::Link, seed.darker(115));
    palette.setColor(QPalette::Text, QColor(0x1b, 0x24, 0x27));
    palette.setColor(QPalette::WindowText, QColor(0x1b, 0x24, 0x27));
    application->setPalette(palette);

    // Roboto comes from Debian's fonts-roboto; fontconfig finds it by name.
    if (QFontDatabase::families().contains(QStringLiteral("Roboto"))) {
        QFont font(QStringLiteral("Roboto"));
        // A font made from its family name alone does not take over the application's size.
        font.setPointSizeF(application->font().pointSizeF());
        application->setFont(font);
    }
}

} // namespace AppTheme

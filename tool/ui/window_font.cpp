#include "window_font.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QStyle>
#include <QStyleFactory>

#include "group_title_style.h"

namespace corvane {

void applyWindowFont(QApplication& application)
{
    QString family = QStringLiteral("Tahoma");
    if (!QFontDatabase::families().contains(family)) {
        // A free Tahoma with the same metrics, as Debian's fonts-wine ships it.
        const int id = QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"));
        const QStringList added = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        family = added.isEmpty() ? QStringLiteral("Liberation Sans") : added.first();
    }
    QFont font(family);
    font.setPixelSize(10);
    application.setFont(font);
    // The classic look draws group captions on the frame line, inside the
    // group's laid-out box, as the positions of the controls assume.
    application.setStyle(new GroupTitleInsideStyle(QStyleFactory::create(QStringLiteral("Windows"))));
}

}  // namespace corvane

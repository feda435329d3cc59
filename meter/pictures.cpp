/*
 * Draws the window's pictures: SVG resources are rendered at fixed sizes into icons and pixmaps,
 * and the run-state marks are painted directly. Each SVG path first registers the resources once,
 * then renders through one helper that returns a null pixmap for an unreadable file.
 */
#include "meter/pictures.h"

#include <QPainter>
#include <QString>
#include <QSvgRenderer>

// The resources live in a static library; without a reference the linker
// would drop them. Kept outside any namespace, as the macro requires.
static void ensureResources()
{
    // A function-local static runs the registration exactly once, even with concurrent callers.
    static const bool done = [] {
        Q_INIT_RESOURCE(pictures);
        return true;
    }();
    Q_UNUSED(done);
}

namespace {

QPixmap renderSvg(const QString& path, QSize size, qreal dpr)
{
    QSvgRenderer renderer(path);
    if (!renderer.isValid()) return {};
    // The pixel size is size times ratio: 100×80 at 1.5 gives 150×120, and the ratio set below
    // makes it paint as 100×80.
    QPixmap pixmap(size * dpr);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
    }
    pixmap.setDevicePixelRatio(dpr);
    return pixmap;
}

// Rendered at fixed sizes rather than through the SVG icon plugin, which a
// deployment may lack.
QIcon svgIcon(const QString& path)
{
    QIcon icon;
    for (const int side : {16, 20, 24, 32, 48, 64}) {
        const QPixmap pixmap = renderSvg(path, QSize(side, side), 1.0);
        // One failed size makes the whole icon null rather than partial.
        if (pixmap.isNull()) return {};
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

QIcon toolbarPicture(int n)
{
    if (n < 1 || n > 12) return {};
    ensureResources();
    // Numbers 1 to 12 map to two-digit names, 1 to toolbar01.svg and 12 to toolbar12.svg; any
    // other number gives a null icon.
    return svgIcon(QStringLiteral(":/pictures/toolbar%1.svg").arg(n, 2, 10, QLatin1Char('0')));
}

QPixmap deviceHelpPicture(qreal devicePixelRatio)
{
    ensureResources();
    return renderSvg(QStringLiteral(":/pictures/devicehelp.svg"), deviceHelpPictureSize,
                     devicePixelRatio > 0 ? devicePixelRatio : 1.0);
}

QIcon portWindowIcon()
{
    ensureResources();
    return svgIcon(QStringLiteral(":/pictures/porticon.svg"));
}

QPixmap runStatePicture(int which)
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 60, 0), 1.5));
    // 0 is a green triangle, 1 two amber bars, any other value a red square.
    switch (which) {
    case 0:
        p.setBrush(QColor(0, 160, 0));
        p.drawPolygon(QPolygonF({QPointF(8, 5), QPointF(27, 16), QPointF(8, 27)}));
        break;
    case 1:
        p.setPen(QPen(QColor(90, 70, 0), 1.5));
        p.setBrush(QColor(230, 170, 0));
        p.drawRect(QRectF(7, 6, 6, 20));
        p.drawRect(QRectF(19, 6, 6, 20));
        break;
    default:
        p.setPen(QPen(QColor(100, 0, 0), 1.5));
        p.setBrush(QColor(210, 0, 0));
        p.drawRect(QRectF(7, 7, 18, 18));
        break;
    }
    return pm;
}

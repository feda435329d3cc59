/*
 * Builds a raised, button-coloured caption panel, a label that emits clicked on a left-button
 * release inside itself, and an event filter that stops a closed combo box from changing its pick
 * by wheel or keys. ssPanel wraps the panel's constructor with the font and geometry the windows
 * lay out. acceptPicksOnly gives the filter the combo as its parent, so the filter is deleted with
 * it.
 */
#include "platform/threed.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>

SSPanel::SSPanel(const QString& caption, QWidget* parent) : QLabel(caption, parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(2);
    setAlignment(Qt::AlignCenter);
    setBackgroundRole(QPalette::Button);
    setForegroundRole(QPalette::ButtonText);
    setAutoFillBackground(true);
}

SSPanel* ssPanel(QWidget* parent, const QString& caption, const QFont& font, const QRect& geometry)
{
    auto* p = new SSPanel(caption, parent);
    p->setFont(font);
    p->setGeometry(geometry);
    return p;
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* e)
{
    QLabel::mouseReleaseEvent(e);
    // Only a release still inside the label counts, so pressing and then dragging off cancels the
    // click.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked();
}

namespace {

class PickOnly : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* combo = qobject_cast<QComboBox*>(watched);
        // With the list open, every event passes, so keys and the wheel work in the popup; objects
        // that are not combo boxes are never filtered.
        if (!combo || combo->view()->isVisible()) return false;
        if (event->type() == QEvent::Wheel) return true;
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Space:
        case Qt::Key_F4:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Escape:
            return false; // opens the list, or leaves the combo
        // Up and Down are swallowed unless Alt is held.
        case Qt::Key_Up:
        case Qt::Key_Down:
            return !(key->modifiers() & Qt::AltModifier); // Alt opens the list
        default:
            // Any other key is swallowed, letters and Home/End included, so typing cannot change
            // the pick.
            return true;
        }
    }
};

} // namespace

void acceptPicksOnly(QComboBox* combo)
{
    combo->installEventFilter(new PickOnly(combo));
}

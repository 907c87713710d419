#include "windows/Accessibility.h"

#include "windows/PaperWidget.h"
#include "windows/ToolBar.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFrame>
#include <QKeySequence>
#include <QToolButton>

namespace {

// A caption as it reads: "&Clear" is Clear, "&&" a single "&".
QString withoutMnemonic(const QString& caption)
{
    QString text;
    for (int i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == QLatin1Char('&')) {
            if (++i == caption.size())
                break;
        }
        text += caption.at(i);
    }
    return text;
}

// A window that a modal dialog or box of the program keeps from input; a
// click on it does nothing.
bool blockedByModal(const QWidget& widget)
{
    const QWidget* modal = QApplication::activeModalWidget();
    return modal && modal != widget.window();
}

// A command of the toolbar. Its key letter is the window's to handle, so the
// button has no shortcut of its own to tell; the letter is told here.
//
// A press through the accessibility bus clicks the button from the event
// loop: a command that opens a modal window runs that window's loop inside
// the click, and the screen reader that asked would wait for the answer
// until the window closed. The click itself is the one a mouse or the key
// makes, and it is dropped when a modal window has come up meanwhile, as a
// mouse click on the window would be.
class CommandAccessible : public QAccessibleWidget {
public:
    explicit CommandAccessible(QToolButton* button) : QAccessibleWidget(button, QAccessible::PushButton) {}

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            return button()->accessibleName().isEmpty() ? withoutMnemonic(button()->text())
                                                        : button()->accessibleName();
        case QAccessible::Accelerator:
            return keyText();
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.pressed = button()->isDown();
        return state;
    }

    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }

    void doAction(const QString& actionName) override
    {
        if (actionName != pressAction()) {
            QAccessibleWidget::doAction(actionName);
            return;
        }
        QToolButton* target = button();
        if (!target->isEnabled() || blockedByModal(*target))
            return;
        QMetaObject::invokeMethod(
            target,
            [target] {
                if (!blockedByModal(*target))
                    target->click();
            },
            Qt::QueuedConnection);
    }

    QStringList keyBindingsForAction(const QString& actionName) const override
    {
        if (actionName == pressAction() && !keyText().isEmpty())
            return {keyText()};
        return QAccessibleWidget::keyBindingsForAction(actionName);
    }

private:
    QToolButton* button() const { return static_cast<QToolButton*>(widget()); }

    // The underlined letter, which runs the command with or without Alt.
    QString keyText() const
    {
        const QKeySequence withAlt = QKeySequence::mnemonic(button()->text());
        if (withAlt.isEmpty())
            return QString();
        return QKeySequence(withAlt[0].key()).toString(QKeySequence::NativeText);
    }
};

QAccessibleInterface* accessibleFor(const QString& className, QObject* object)
{
    QWidget* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    // The main window is a plain widget, which Qt would take for a filler.
    if (className == QLatin1String("TfrmMain"))
        return new QAccessibleWidget(widget, QAccessible::Window);
    if (className == QLatin1String("ToolBar"))
        return new QAccessibleWidget(widget, QAccessible::ToolBar);
    if (className == QLatin1String("PaperWidget"))
        return new QAccessibleWidget(widget, QAccessible::Canvas);
    if (className == QLatin1String("QToolButton") && qobject_cast<ToolBar*>(widget->parentWidget()))
        return new CommandAccessible(static_cast<QToolButton*>(widget));
    // A frame drawn as a line only separates; Qt would call it a frame.
    if (className == QLatin1String("QFrame")) {
        const QFrame::Shape shape = static_cast<QFrame*>(widget)->frameShape();
        if (shape == QFrame::VLine || shape == QFrame::HLine)
            return new QAccessibleWidget(widget, QAccessible::Separator);
    }
    return nullptr;
}

} // namespace

void installAccessibility()
{
    // Installed after Qt's own, so asked before it.
    QAccessible::installFactory(accessibleFor);
}

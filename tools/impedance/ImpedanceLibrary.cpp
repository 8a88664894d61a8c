// The electrode-check library "Impedance.dll". It measures nothing: its window asks the
// user to confirm that the electrodes are on. OK answers done, Cancel (or closing the
// window) cancelled.
//
// The window lives in the host's application. It is deleted before the host hears the
// answer, so the host may unload the library from the answer on; a window still open when
// the library is unloaded is deleted first.
#include "LibraryWindow.h"
#include "interfaces/ImpedanceExports.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

class CheckWindow;
LibraryWindow<CheckWindow> g_library;
int g_deviceType = -1; // as SetDevice named it

class CheckWindow : public QWidget {
public:
    CheckWindow(ImpedanceAnswerFn answer, void* context, const QString& title)
        : pfnAnswer(answer)
        , pContext(context)
    {
        setObjectName("ImpedanceWindow");
        setProperty("deviceType", g_deviceType);
        setWindowTitle(title);
        setWindowFlag(Qt::Dialog);
        setAttribute(Qt::WA_QuitOnClose, false);
        auto* text = new QLabel("Attach the electrodes to the client and check that each one holds firmly.\n"
                                "Press OK when they are on, or Cancel to go back.",
            this);
        text->setObjectName("text");
        text->setWordWrap(true);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        buttons->button(QDialogButtonBox::Ok)->setObjectName("ok");
        buttons->button(QDialogButtonBox::Cancel)->setObjectName("cancel");
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel("Electrode check", this));
        layout->addWidget(text);
        layout->addWidget(buttons);
        QObject::connect(buttons, &QDialogButtonBox::accepted, this, [this] { Finish(IMPEDANCE_DONE); });
        QObject::connect(buttons, &QDialogButtonBox::rejected, this, [this] { Finish(IMPEDANCE_CANCELLED); });
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        event->accept();
        Finish(IMPEDANCE_CANCELLED);
    }

private:
    // The answer goes once, from the event loop, after the window is gone.
    void Finish(int answer)
    {
        if (!pfnAnswer)
            return;
        const ImpedanceAnswerFn call = pfnAnswer;
        void* context = pContext;
        pfnAnswer = nullptr;
        hide();
        g_library.CloseLater(this, [call, context, answer] { call(context, answer); });
    }

    ImpedanceAnswerFn pfnAnswer;
    void* pContext;
};

} // namespace

extern "C" __attribute__((visibility("default"))) void SetDevice(int deviceType)
{
    g_deviceType = deviceType;
}

extern "C" __attribute__((visibility("default"))) int Initialize(
    ImpedanceAnswerFn answer, void* context, ImpedanceRect client, const char* title)
{
    if (!QApplication::instance() || !answer || g_library.window)
        return 0;
    g_library.window = new CheckWindow(answer, context, QString::fromUtf8(title ? title : ""));
    g_library.window->setMinimumWidth(380);
    g_library.window->adjustSize();
    // Centred over the program's window.
    const QRect over(QPoint(client.left, client.top), QPoint(client.right - 1, client.bottom - 1));
    QRect r = g_library.window->frameGeometry();
    r.moveCenter(over.center());
    g_library.window->move(r.topLeft());
    g_library.window->show();
    g_library.window->raise();
    g_library.window->activateWindow();
    return 1;
}

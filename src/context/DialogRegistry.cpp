#include "context/DialogRegistry.h"

#include <QMetaObject>

namespace {
constexpr int kGrowBy = 10;
constexpr int kGrowByAfterClose = 100;
constexpr int kRejected = 0; // QDialog::Rejected
} // namespace

CDialogRegistry::CDialogRegistry()
{
    dialogs.SetSize(0, kGrowBy);
    ids.SetSize(0, kGrowBy);
}

CDialogRegistry::~CDialogRegistry() = default;

void CDialogRegistry::Add(QObject* dialog, DWORD id)
{
    dialogs.Add(QPointer<QObject>(dialog));
    ids.Add(id);
}

void CDialogRegistry::Remove(QObject* dialog)
{
    if (!bFree)
        return;
    bFree = 0;
    for (int i = dialogs.GetSize() - 1; i >= 0; --i) {
        // A dialog that died since it was added leaves a null entry; it goes as well.
        if (dialogs[i].isNull() || dialogs[i].data() == dialog) {
            dialogs.RemoveAt(i);
            ids.RemoveAt(i);
        }
    }
    bFree = 1;
}

void CDialogRegistry::CloseAll()
{
    if (!bFree)
        return;
    bFree = 0;
    for (int i = dialogs.GetSize() - 1; i >= 0; --i) {
        QObject* dialog = dialogs[i].data();
        // Ends the modal loop with the Cancel result; the dialog is destroyed later by
        // its owner, whose Remove then finds the registry empty.
        if (dialog)
            QMetaObject::invokeMethod(dialog, "done", Qt::DirectConnection, Q_ARG(int, kRejected));
    }
    dialogs.SetSize(0, kGrowByAfterClose);
    ids.SetSize(0, kGrowByAfterClose);
    bFree = 1;
}

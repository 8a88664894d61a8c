#pragma once
// The dialogs open over a running session, so that a trial change can close them all at
// once. A dialog registers itself when it opens and unregisters when it is destroyed.
// Entries are guarded pointers: a dialog that has died is never touched.
#include "platform/CheckedArray.h"
#include "platform/WinTypes.h"

#include <QObject>
#include <QPointer>

class CDialogRegistry {
public:
    CDialogRegistry();
    virtual ~CDialogRegistry();
    CDialogRegistry(const CDialogRegistry&) = delete;
    CDialogRegistry& operator=(const CDialogRegistry&) = delete;

    // Appends the dialog (a QDialog) and its id.
    void Add(QObject* dialog, DWORD id);
    // Removes every entry of the dialog. Does nothing while a closing pass runs.
    void Remove(QObject* dialog);
    // Ends every registered dialog as if Cancel had been pressed and empties the registry.
    void CloseAll();

    int GetCount() const { return dialogs.GetSize(); }

    int bFree = 1; // 0 while an operation of the registry runs

private:
    CCheckedArray<QPointer<QObject>> dialogs;
    CCheckedArray<DWORD> ids; // kept beside the dialogs, never read
};

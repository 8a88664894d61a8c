#pragma once
// A dialog the program may end from outside its own handlers, as if Cancel had been
// pressed: the dialog registry ends those open over a running session at a trial change.
// The modal-dialog base of the windows implements it.
class IEndableDialog {
public:
    // Ends the dialog's modal run with the Cancel result; its Cancel handler does not run.
    virtual void EndAsCancelled() = 0;

protected:
    ~IEndableDialog() = default;
};

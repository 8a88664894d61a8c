/*
 * Runs the qxdev program to detect the connected sensor and applies its answer. Launch starts it
 * as a child process and, after a complete reply, posts a CopyDataEvent to the receiver. ReadReply
 * unpacks that event into three numbers, and ApplyDevHelperReply puts them into the application's
 * settings and the acquisition window. Launch does not wait, so the reply arrives later through
 * the receiver's event loop.
 */
#include "acquisition/DevHelper.h"

#include "acquisition/AcquisitionWnd.h"
#include "context/DeviceTypes.h"
#include "platform/CopyDataEvent.h"
#include "platform/Files.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <cstring>
#include <memory>

namespace {
constexpr const char* kProcessName = "qxdev";
}

CDevHelper::CDevHelper() : strProgram(Files::ProgramFolder() + "/qxdev") {}

// TRUE means that a start was requested or a process is already there, not that a reply will come.
// The receiver owns the process, so destroying it also ends the pending handlers.
BOOL CDevHelper::Launch(QObject* receiver, uint64_t mainWndId)
{
    if (!receiver)
        return FALSE;
    // The object name marks a running detection; the handlers below clear it when the process is
    // done.
    if (receiver->findChild<QProcess*>(kProcessName, Qt::FindDirectChildrenOnly))
        return TRUE;
    const QString program = QString::fromStdString(strProgram);
    const QFileInfo info(program);
    // An absolute path keeps QProcess from searching PATH for the program.
    if (!info.isAbsolute() || !info.isFile() || !info.isExecutable())
        return FALSE;

    auto* process = new QProcess(receiver);
    process->setObjectName(kProcessName);
    process->setProgram(program);
    process->setArguments({QString::number(mainWndId)});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);

    // The reply is taken only whole: exactly 12 bytes, from a child that ended normally.
    auto reply = std::make_shared<QByteArray>();
    QObject::connect(process, &QProcess::readyReadStandardOutput, process, [process, reply] {
        const QByteArray more = process->readAllStandardOutput();
        // Keeps at most one byte more than a reply has: 13 bytes are enough to show that the
        // output was too long, however much follows.
        if (reply->size() <= kReplySize)
            reply->append(more.left(kReplySize + 1 - reply->size()));
    });
    QObject::connect(process, &QProcess::finished, process,
                     [process, reply, receiver](int exitCode, QProcess::ExitStatus status) {
                         // Picks up output that had not yet been read when the process ended.
                         const QByteArray more = process->readAllStandardOutput();
                         if (reply->size() <= kReplySize)
                             reply->append(more.left(kReplySize + 1 - reply->size()));
                         // The event queue takes ownership of the posted event.
                         if (status == QProcess::NormalExit && exitCode == 0 && reply->size() == kReplySize)
                             QCoreApplication::postEvent(receiver, new CopyDataEvent(kReplyId, *reply));
                         // deleteLater acts only once control is back in the event loop; clearing
                         // the name first lets a new Launch go ahead in the meantime.
                         process->setObjectName(QString());
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        // A process that fails to start emits no finished signal, so it is cleaned up here. After
        // other errors that end the process, the finished handler does it.
        if (error == QProcess::FailedToStart) {
            process->setObjectName(QString());
            process->deleteLater();
        }
    });
    QTimer::singleShot(nTimeoutMs, process, [process] {
        if (process->state() != QProcess::NotRunning)
            process->kill();
    });
    process->start(QIODevice::ReadOnly);
    return TRUE;
}

BOOL CDevHelper::ReadReply(const CopyDataEvent& data, DevHelperReply* out)
{
    if (data.dwData != kReplyId || data.payload.size() != kReplySize || !out)
        return FALSE;
    const auto* b = reinterpret_cast<const unsigned char*>(data.payload.constData());
    // Builds the number from its lowest byte up, whatever the machine's own byte order: 02 01 00
    // 00 gives 258.
    auto word = [b](int at) {
        return static_cast<int>(static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
                                (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24));
    };
    out->nReplyDeviceType = word(0);
    out->nReplyOptionA = word(4);
    out->nReplyOptionB = word(8);
    return TRUE;
}

// Returns FALSE only when the reply names the simulator as a detectable type; a code that is not
// detectable leaves the device type alone and returns TRUE. The refusal text is optional.
BOOL ApplyDevHelperReply(const DevHelperReply& reply, std::string* refusal)
{
    // Takes effect for any reply, also one whose device code is then ignored.
    theApp.bAutoSearchHardware = reply.nReplyOptionB == 0 ? 1 : 0;
    CAcquisitionWnd* acq = theApp.AcqWnd.get();
    const DeviceTypeRow& row = DeviceTypes::Of(reply.nReplyDeviceType);
    // A code the detection program may not choose changes nothing.
    if (row.detectable && acq) {
        acq->SetDeviceType(reply.nReplyDeviceType);
        // Option A: the serial pulse sensor's short port timeouts, or the driver pulse
        // sensor without its gain calibration.
        if (reply.nReplyOptionA && row.family == DeviceFamily::SerialPulse)
            acq->SetShortPortTimeouts();
        if (reply.nReplyOptionA && row.family == DeviceFamily::DriverPulse)
            acq->SkipCalibration();
    }
    if (row.detectable && row.family == DeviceFamily::Simulator) {
        // No sensor answered: the session does not start, and the user should know why.
        if (refusal)
            *refusal = "No sensor detected.";
        return FALSE;
    }
    return TRUE;
}

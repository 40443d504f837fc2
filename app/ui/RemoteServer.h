// Remote control over SCPI on a TCP socket, in the user-interface thread: the server only moves
// lines between its clients and their sessions (app/remote). It never waits for a client: every
// read takes what has arrived, every write goes to the socket's buffer, and each client gets a few
// units of work per turn of the event loop, so the capture cycle and the other clients keep going.
// Bounded: MAX_CLIENTS clients (the next is told why and closed), lines of MAX_LINE_BYTES, and the
// replies a client has not read (past OUTPUT_PAUSE_BYTES its commands wait; a client that reads
// nothing for STALL_SECONDS then, or whose replies would pass OUTPUT_CAP_BYTES, is dropped). A
// client whose reading waits for a capture at new settings is run again as each capture completes.
#pragma once

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "remote/RemoteHost.h"
#include "remote/ScopeCommands.h"

namespace vireo {

class ModalAction;
class ScopeApplication;
namespace scpi {
class Session;
}

inline constexpr quint16 DEFAULT_REMOTE_PORT = 5025;
inline constexpr int MAX_REMOTE_CLIENTS = 8;
inline constexpr qint64 OUTPUT_PAUSE_BYTES = 256 * 1024;
inline constexpr qint64 OUTPUT_CAP_BYTES = 1024 * 1024;
inline constexpr double STALL_SECONDS = 5.0;

class RemoteServer : public QObject {
    Q_OBJECT
public:
    explicit RemoteServer(RemoteHost& host, QObject* parent = nullptr);
    ~RemoteServer() override;

    // Listens on `address`:`port`; false, with the system's reason in `error`, when it cannot.
    bool Listen(const QHostAddress& address, quint16 port, QString& error);
    int Clients() const { return static_cast<int>(clients_.size()); }
    // A block capture has completed: the sessions waiting for one go on.
    void CaptureCompleted();

signals:
    // The status bar's mark: remote control on, and the clients connected.
    void MarkChanged(const QString& text, const QString& tooltip);

private:
    struct Client;
    void Accept();
    Client* Find(QTcpSocket* socket);
    void Pump(QTcpSocket* socket);
    void SchedulePump(QTcpSocket* socket);
    void Drop(QTcpSocket* socket, bool flush);
    void WatchClients();
    void ShowMark();

    RemoteHost& host_;
    QTcpServer server_;
    std::vector<std::unique_ptr<Client>> clients_;
    QTimer clientWatch_;
    QString where_;
    bool open_ = false;  // listening on more than the loopback address
};

// The program's side of remote control: every action goes through the same handlers as the
// control panel's and the toolbar's; AUTO SET is queued as a toolbar button's is, and runs from the
// event loop once no modal window that came after it is up.
class ScopeRemoteHost : public RemoteHost {
public:
    explicit ScopeRemoteHost(ScopeApplication& scope);

    std::string Version() const override;
    void SelectTimeVoltsList(int list, int value) override;
    void SelectTriggerList(int list, int value) override;
    void ClickChannelCheck(int check, bool checked) override;
    void SelectCoupling(int channel, int option) override;
    void PressRunStop() override;
    void SetProbe(int factor) override;
    void ResetSettings() override;
    bool QueueAutoSet(std::function<void(bool ran)> finished) override;
    bool CaptureCurrent() const override;
    double Now() const override;

private:
    ScopeApplication& scope_;
    ModalAction* autoSet_;
};

}  // namespace vireo

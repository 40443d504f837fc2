#include "RemoteServer.h"

#include <QApplication>
#include <QWidget>
#include <algorithm>

#include "acquisition/InstrumentState.h"
#include "autoset/CaptureWait.h"
#include "measure/MeasureWindow.h"
#include "remote/ScopeCommands.h"
#include "remote/Session.h"
#include "ui/ModalAction.h"
#include "ui/ScopeApplication.h"

namespace vireo {

namespace {

constexpr qint64 READ_CHUNK_BYTES = 16 * 1024;
// Qt's own buffer of a client's unread bytes: past it, the client's bytes wait in the system.
constexpr qint64 SOCKET_READ_BUFFER_BYTES = 64 * 1024;
// Units of one client run per turn of the event loop.
constexpr size_t UNITS_PER_TURN = 8;
// While a modal window is up, the panel takes no clicks: the clients' commands wait as well.
constexpr int MODAL_RETRY_MS = 20;
// How often the clients are looked at: a stalled one read again, a wait for a capture run out.
constexpr int WATCH_MS = 500;
// A closing client has this long to take its last line.
constexpr int CLOSE_GRACE_MS = 2000;
constexpr const char* REFUSAL =
    "ERROR: Vireo remote control is serving 8 clients already; this connection is closed\n";

void CloseAfterLine(QTcpSocket* socket, const char* line) {
    if (line) socket->write(line);
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(CLOSE_GRACE_MS, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    socket->disconnectFromHost();
}

}  // namespace

struct RemoteServer::Client {
    QPointer<QTcpSocket> socket;
    std::unique_ptr<scpi::Session> session;
    bool pumpQueued = false;
    bool stalled = false;
    QElapsedTimer stalledSince;
};

RemoteServer::RemoteServer(RemoteHost& host, QObject* parent) : QObject(parent), host_(host) {
    connect(&server_, &QTcpServer::newConnection, this, &RemoteServer::Accept);
    clientWatch_.setInterval(WATCH_MS);
    connect(&clientWatch_, &QTimer::timeout, this, &RemoteServer::WatchClients);
}

RemoteServer::~RemoteServer() {
    server_.close();
    for (const std::unique_ptr<Client>& client : clients_)
        if (client->socket) {
            client->socket->disconnect(this);
            client->socket->abort();
            delete client->socket;
        }
}

bool RemoteServer::Listen(const QHostAddress& address, quint16 port, QString& error) {
    where_ = (address.protocol() == QAbstractSocket::IPv6Protocol ? "[" + address.toString() + "]"
                                                                  : address.toString()) +
             ":" + QString::number(port);
    open_ = !address.isLoopback();
    if (!server_.listen(address, port)) {
        error = server_.errorString();
        emit MarkChanged("Remote off", "Remote control could not listen on " + where_ + ": " + error);
        return false;
    }
    clientWatch_.start();
    ShowMark();
    return true;
}

void RemoteServer::ShowMark() {
    const QString count = QString::number(clients_.size());
    QString tooltip = "Remote control (SCPI) on " + where_ + ": " + count + " of " +
                      QString::number(MAX_REMOTE_CLIENTS) + " clients connected";
    if (open_) tooltip += ". Anyone who can reach " + where_ + " controls the instrument.";
    emit MarkChanged((open_ ? "Remote " + where_ + " OPEN: " : QString("Remote: ")) + count, tooltip);
}

RemoteServer::Client* RemoteServer::Find(QTcpSocket* socket) {
    for (const std::unique_ptr<Client>& client : clients_)
        if (client->socket == socket) return client.get();
    return nullptr;
}

void RemoteServer::Accept() {
    while (server_.hasPendingConnections()) {
        QTcpSocket* socket = server_.nextPendingConnection();
        if (!socket) break;
        if (static_cast<int>(clients_.size()) >= MAX_REMOTE_CLIENTS) {
            CloseAfterLine(socket, REFUSAL);
            continue;
        }
        socket->setReadBufferSize(SOCKET_READ_BUFFER_BYTES);
        auto client = std::make_unique<Client>();
        client->socket = socket;
        client->session = std::make_unique<scpi::Session>(host_, scpi::ScopeCommandTable());
        client->session->SetResumed([this, socket] { SchedulePump(socket); });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Pump(socket); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] {
            if (Client* c = Find(socket); c && c->stalled) Pump(socket);
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { Drop(socket, false); });
        clients_.push_back(std::move(client));
        ShowMark();
    }
}

void RemoteServer::SchedulePump(QTcpSocket* socket) {
    Client* client = Find(socket);
    if (!client || client->pumpQueued) return;
    client->pumpQueued = true;
    QTimer::singleShot(0, this, [this, socket] {
        if (Client* c = Find(socket)) {
            c->pumpQueued = false;
            Pump(socket);
        }
    });
}

void RemoteServer::Pump(QTcpSocket* socket) {
    Client* client = Find(socket);
    if (!client || !client->socket) return;
    if (QApplication::activeModalWidget()) {
        if (!client->pumpQueued) {
            client->pumpQueued = true;
            QTimer::singleShot(MODAL_RETRY_MS, this, [this, socket] {
                if (Client* c = Find(socket)) {
                    c->pumpQueued = false;
                    Pump(socket);
                }
            });
        }
        return;
    }
    scpi::Session& session = *client->session;
    while (session.WantsInput() && socket->bytesAvailable() > 0) {
        const QByteArray chunk = socket->read(READ_CHUNK_BYTES);
        if (chunk.isEmpty()) break;
        session.Receive(std::string_view(chunk.constData(), static_cast<size_t>(chunk.size())));
    }
    const qint64 pending = socket->bytesToWrite();
    bool more = false;
    if (pending < OUTPUT_PAUSE_BYTES)
        more = session.Run(UNITS_PER_TURN, static_cast<size_t>(OUTPUT_CAP_BYTES - pending));
    if (!session.Output().empty()) {
        socket->write(session.Output().data(), static_cast<qint64>(session.Output().size()));
        session.Output().clear();
    }
    if (session.Overflowed()) {
        Drop(socket, false);
        return;
    }
    if (session.Closing()) {
        Drop(socket, true);
        return;
    }
    const bool paused = socket->bytesToWrite() >= OUTPUT_PAUSE_BYTES;
    if (paused && !client->stalled) client->stalledSince.start();
    client->stalled = paused;
    if (!paused && !session.Held() && (more || (session.WantsInput() && socket->bytesAvailable() > 0)))
        SchedulePump(socket);
}

void RemoteServer::Drop(QTcpSocket* socket, bool flush) {
    const auto found =
        std::find_if(clients_.begin(), clients_.end(),
                     [socket](const std::unique_ptr<Client>& c) { return c->socket == socket; });
    if (found == clients_.end()) return;
    // The session goes first: an AUTO SET it queued finishes without it.
    std::unique_ptr<Client> client = std::move(*found);
    clients_.erase(found);
    client->session.reset();
    if (socket) {
        socket->disconnect(this);
        if (flush && socket->state() == QAbstractSocket::ConnectedState) {
            CloseAfterLine(socket, nullptr);
        } else {
            socket->abort();
            socket->deleteLater();
        }
    }
    ShowMark();
}

void RemoteServer::CaptureCompleted() {
    for (const std::unique_ptr<Client>& client : clients_) client->session->CaptureCompleted();
}

void RemoteServer::WatchClients() {
    std::vector<QTcpSocket*> dropped;
    for (const std::unique_ptr<Client>& client : clients_) {
        if (!client->socket) continue;
        if (client->session->AwaitingCapture()) SchedulePump(client->socket);
        if (!client->stalled) continue;
        if (client->socket->bytesToWrite() < OUTPUT_PAUSE_BYTES) {
            // The client has read since: its commands go on.
            client->stalled = false;
            SchedulePump(client->socket);
        } else if (client->stalledSince.elapsed() >= STALL_SECONDS * 1000) {
            dropped.push_back(client->socket);
        }
    }
    for (QTcpSocket* socket : dropped) Drop(socket, false);
}

// --- The program's side ------------------------------------------------------------------------

ScopeRemoteHost::ScopeRemoteHost(ScopeApplication& scope)
    : scope_(scope), autoSet_(new ModalAction(&scope)) {}

std::string ScopeRemoteHost::Version() const {
    return QCoreApplication::applicationVersion().toStdString();
}

bool ScopeRemoteHost::CaptureCurrent() const {
    return scope_.CaptureCurrent();
}

double ScopeRemoteHost::Now() const {
    return scope_.Now();
}

void ScopeRemoteHost::SelectTimeVoltsList(int list, int value) {
    scope_.OnTimeVoltsList(list, value);
}
void ScopeRemoteHost::SelectTriggerList(int list, int value) {
    scope_.OnTriggerList(list, value);
}
void ScopeRemoteHost::ClickChannelCheck(int check, bool checked) {
    scope_.OnChannelCheck(check, checked);
}
void ScopeRemoteHost::SelectCoupling(int channel, int option) {
    scope_.OnCoupling(channel, option);
}
void ScopeRemoteHost::PressRunStop() {
    scope_.OnRunStop();
}
void ScopeRemoteHost::SetProbe(int factor) {
    scope_.OnToolbar(factor == 10 ? "probe2" : "probe1");
}

void ScopeRemoteHost::ResetSettings() {
    // The fail-safe check's window goes the way the toolbar takes it.
    if (state.failSafeActive != 0) scope_.ToggleSafeWindow();
    scpi::WriteDefaultSettings();
    scope_.ApplySettingsToControls();
    scope_.ClearCursors();
    scope_.RefreshScreens();
    if (MeasureWindow* measure = scope_.measureWindow()) measure->ShowAveraging();
}

bool ScopeRemoteHost::QueueAutoSet(std::function<void(bool ran)> finished) {
    return autoSet_->Post([this, finished = std::move(finished)] {
        const bool ran = !ProcedureRunning() && !scope_.Ending();
        if (ran) scope_.OnAutoSet();
        finished(ran);
    });
}

}  // namespace vireo

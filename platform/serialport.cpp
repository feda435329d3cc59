/*
 * Drives a serial line chosen by a number from 1 to 16 at a set baud rate, with no parity, 8 data
 * bits and 1 stop bit. Each time the running total of received bytes grows, that total is stored
 * with a clock time, so inputPieces can cut what it reads into pieces timed by their arrival;
 * readOut_ counts bytes handed out and takenIn_ the highest total stored, and both start again at
 * zero on each opening and closing. When an opening fails, facts about the device file (type,
 * mode, owner, group) are gathered, and failureText turns them into advice. Reading and writing
 * push QSerialPort by zero or bounded waits instead of an event loop.
 */
#include "platform/serialport.h"

#include "common/clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSerialPort>
#include <QStandardPaths>
#include <QStringList>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// A read buffer size of 0 lets QSerialPort keep every byte it takes in. A resource or read error
// means the device has gone.
SerialPort::SerialPort(QObject* parent) : QObject(parent), port_(new QSerialPort(this))
{
    setSettings(QStringLiteral("38400,n,8,1"));
    port_->setReadBufferSize(0);
    connect(port_, &QSerialPort::readyRead, this, &SerialPort::stampArrival);
    connect(port_, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        if (e == QSerialPort::ResourceError || e == QSerialPort::ReadError) markLost();
    });
}

void SerialPort::markLost()
{
    // deviceLost is emitted once per opening: lost_ is cleared only by a successful open in
    // setPortOpen.
    if (lost_) return;
    lost_ = true;
    emit deviceLost();
}

SerialPort::~SerialPort()
{
    if (port_->isOpen()) port_->close();
}

void SerialPort::setCommPort(int number)
{
    number_ = number;
}

bool SerialPort::setSettings(const QString& settings)
{
    // Only "baud,n,8,1" is taken, with a positive whole baud, n in either case and spaces around
    // fields; "9600, N ,8,1" gives 9600, while "9600,e,8,1" or "9600,n,8" returns false and keeps
    // the earlier settings.
    const QStringList p = settings.split(QLatin1Char(','));
    if (p.size() != 4) return false;
    bool ok = false;
    const int baud = p[0].trimmed().toInt(&ok);
    if (!ok || baud <= 0 || p[1].trimmed().compare(QLatin1String("n"), Qt::CaseInsensitive) != 0 ||
        p[2].trimmed() != QLatin1String("8") || p[3].trimmed() != QLatin1String("1"))
        return false;
    settings_ = settings;
    baud_ = baud;
    return true;
}

QString SerialPort::portsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/dorvi/ports");
}

QString SerialPort::deviceFor(int number)
{
    // On Windows n gives COMn. Elsewhere a COMn entry in the ports folder is used: a link gives
    // its target, any other existing entry itself, and with no entry n gives /dev/ttyUSB(n-1),
    // e.g. 3 gives /dev/ttyUSB2.
    if (number < 1 || number > 16) return {};
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(number);
#else
    const QFileInfo link(portsFolder() + QStringLiteral("/COM%1").arg(number));
    if (link.isSymLink()) return link.symLinkTarget();
    if (link.exists()) return link.absoluteFilePath();
    return QStringLiteral("/dev/ttyUSB%1").arg(number - 1);
#endif
}

namespace {
// Pieces remembered while nobody reads: the oldest merge into the next.
constexpr qsizetype MaxArrivals = 1024;
// A command is a few bytes: a line that takes none of them for this long
// does not take them.
constexpr int WriteWaitMs = 500;
} // namespace

void SerialPort::stampArrival()
{
    // The total counts each byte received since the counters were last reset, whether read out or
    // still waiting. A time is stored only when the total grows, so stored totals rise strictly;
    // past 1024 the oldest is dropped and its bytes fall into the next piece.
    const qint64 total = readOut_ + port_->bytesAvailable();
    if (total <= takenIn_) return;
    takenIn_ = total;
    arrivals_.append({total, Clock::current().elapsedNs()});
    if (arrivals_.size() > MaxArrivals) arrivals_.removeFirst();
}

void SerialPort::forgetArrivals()
{
    arrivals_.clear();
    takenIn_ = readOut_ = 0;
}

SerialPort::DeviceFacts SerialPort::factsOf(const QString& device, int error,
                                            const QString& systemText)
{
    DeviceFacts f;
    f.path = device;
    f.error = error;
    f.systemText = systemText;
#ifdef Q_OS_UNIX
    using Type = DeviceFacts::Type;
    const QByteArray path = QFile::encodeName(device);
    struct stat st = {};
    if (::stat(path.constData(), &st) != 0) {
        // No other facts can be had without the file's status.
        f.type = errno == ENOENT || errno == ENOTDIR ? Type::Missing : Type::Unknown;
        return f;
    }
    f.type = S_ISCHR(st.st_mode)   ? Type::Terminal
             : S_ISREG(st.st_mode) ? Type::File
             : S_ISDIR(st.st_mode) ? Type::Folder
                                   : Type::Other;
    // Only a device that opened and then failed is asked whether it is a
    // terminal: one held by another program is left alone.
    if (f.type == Type::Terminal && error != QSerialPort::PermissionError &&
        error != QSerialPort::DeviceNotFoundError) {
        // Opened read-only, without waiting and without becoming the controlling terminal, so the
        // check neither blocks on the line nor takes it over.
        const int fd = ::open(path.constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            if (!::isatty(fd) && errno == ENOTTY) f.type = Type::NotTerminal;
            ::close(fd);
        }
    }
    // Only the nine permission bits are kept, e.g. 0660.
    f.mode = int(st.st_mode & 0777);
    const passwd* pw = ::getpwuid(st.st_uid);
    f.owner = pw ? QFile::decodeName(pw->pw_name) : QString::number(st.st_uid);
    const group* gr = ::getgrgid(st.st_gid);
    f.group = gr ? QFile::decodeName(gr->gr_name) : QString::number(st.st_gid);
    f.owned = st.st_uid == ::geteuid();
    // The first call gives the count of the process's extra groups and the second fills them; a
    // failing call gives -1, which std::max turns into an empty list.
    QList<gid_t> groups(std::max(0, ::getgroups(0, nullptr)));
    groups.resize(std::max(0, ::getgroups(int(groups.size()), groups.data())));
    if (st.st_gid == ::getegid() || groups.contains(st.st_gid)) {
        f.inGroup = DeviceFacts::InGroup::Yes;
        return f;
    }
#ifdef Q_OS_LINUX
    // The group list as it stands now, not as it was at login.
    if (const passwd* me = ::getpwuid(::geteuid())) {
        const QByteArray name(me->pw_name);
        // With more than 64 groups getgrouplist returns -1 and sets n to the count needed, so the
        // list is grown and asked again. It reads the group database now, so a group the user
        // joined after logging in is found here but not among the process's groups.
        int n = 64;
        QList<gid_t> listed(n);
        if (::getgrouplist(name.constData(), me->pw_gid, listed.data(), &n) < 0) {
            listed.resize(n);
            ::getgrouplist(name.constData(), me->pw_gid, listed.data(), &n);
        }
        listed.resize(n);
        if (listed.contains(st.st_gid)) f.inGroup = DeviceFacts::InGroup::AfterLogin;
    }
#endif
#endif
    return f;
}

QString SerialPort::failureText(int number, const DeviceFacts& f)
{
    using Type = DeviceFacts::Type;
    using InGroup = DeviceFacts::InGroup;
    if (f.path.isEmpty()) return tr("No port was chosen.");
    const QString port =
        tr("COM%1 stands for %2").arg(number).arg(QDir::toNativeSeparators(f.path));
    // The checks run in order: missing device, not a serial port, rights, busy, then the system's
    // own text.
    if (f.type == Type::Missing || f.error == QSerialPort::DeviceNotFoundError)
        return port + tr(", which is not there: is the meter plugged in?");
    if (f.type != Type::Unknown && f.type != Type::Terminal)
        return port + tr(", which is not a serial port.");
    if (f.error == QSerialPort::PermissionError && f.type == Type::Terminal) {
        // The system looks at the owner's, the group's or the others' rights,
        // the first that fits this user.
        const int rights = f.owned ? f.mode >> 6 : f.inGroup == InGroup::Yes ? f.mode >> 3 : f.mode;
        // 060 is read and write for the group.
        const bool groupMay = (f.mode & 060) == 060;
        if ((rights & 06) != 06) {
            if (!f.owned && groupMay && f.inGroup == InGroup::AfterLogin)
                return port + tr(", which only its owner %1 and the group %2 may use: this user "
                                 "joined the group after logging in, so log out and in again.")
                                  .arg(f.owner, f.group);
            if (!f.owned && groupMay)
                return port + tr(", which only its owner %1 and the group %2 may use: join the "
                                 "group (sudo adduser $USER %2), then log in again.")
                                  .arg(f.owner, f.group);
            if (!f.owned && (f.mode & 0600) == 0600)
                return port + tr(", which only its owner %1 may use: its group %2 may not read "
                                 "and write it (mode %3), so joining a group does not help.")
                                  .arg(f.owner, f.group, QString::number(f.mode, 8));
            return port + tr(", which this user may not read and write (owner %1, group %2, "
                             "mode %3).")
                              .arg(f.owner, f.group, QString::number(f.mode, 8));
        }
    }
    // Allowed, yet refused: held by another program (or locked by one).
    if (f.error == QSerialPort::PermissionError || f.error == QSerialPort::OpenError)
        return port + tr(", which another program is using.");
    return port + tr(", which cannot be opened: %1.").arg(f.systemText);
}

bool SerialPort::setPortOpen(bool open)
{
    if (!open) {
        if (port_->isOpen()) port_->close();
        forgetArrivals();
        return true;
    }
    if (port_->isOpen()) return true;
    const QString device = deviceFor(number_);
    // Facts of an earlier try never outlive a new one.
    failure_ = {};
    if (device.isEmpty()) {
        error_ = tr("No port COM%1").arg(number_);
        return false;
    }
    failure_.path = device;
    port_->setPortName(device);
    if (!port_->open(QIODevice::ReadWrite)) {
        error_ = port_->errorString();
        failure_ = factsOf(device, port_->error(), error_);
        return false;
    }
    // The line is no use at other settings: they are checked like the opening.
    if (!port_->setBaudRate(baud_) || !port_->setDataBits(QSerialPort::Data8) ||
        !port_->setParity(QSerialPort::NoParity) || !port_->setStopBits(QSerialPort::OneStop) ||
        !port_->setFlowControl(QSerialPort::NoFlowControl)) {
        error_ =
            tr("%1 does not take the settings %2: %3").arg(device, settings_, port_->errorString());
        failure_.systemText = error_;
        port_->close();
        return false;
    }
    error_.clear();
    // A new opening starts with no lost mark and arrival counters at zero.
    lost_ = false;
    forgetArrivals();
    return true;
}

bool SerialPort::open(int number, const QString& settings)
{
    setCommPort(number);
    // Bad settings are reported against the device path without trying the port; number_ is kept
    // all the same.
    if (!setSettings(settings)) {
        error_ = tr("the settings %1 are not understood").arg(settings);
        failure_ = {};
        failure_.path = deviceFor(number);
        failure_.systemText = error_;
        return false;
    }
    return setPortOpen(true);
}

QString SerialPort::openFailureText() const
{
    return failureText(number_, failure_);
}

bool SerialPort::reopen()
{
    // The port is closed directly; the arrivals are forgotten only once setPortOpen opens it
    // again.
    if (port_->isOpen()) port_->close();
    return setPortOpen(true);
}

bool SerialPort::portOpen() const
{
    return port_->isOpen();
}

void SerialPort::takeIn()
{
    if (!port_->isOpen()) return;
    // QSerialPort reads from the system only inside an event loop or a wait;
    // a zero wait takes in what is there without blocking.
    while (port_->waitForReadyRead(0)) {
    }
    // The error is cleared so that it is not seen again at the next take-in.
    if (port_->error() == QSerialPort::ResourceError || port_->error() == QSerialPort::ReadError)
        markLost();
    port_->clearError();
}

int SerialPort::inBufferCount()
{
    takeIn();
    return port_->isOpen() ? int(port_->bytesAvailable()) : 0;
}

QByteArray SerialPort::input()
{
    takeIn();
    if (!port_->isOpen()) return {};
    const QByteArray all = port_->readAll();
    readOut_ += all.size();
    // takenIn_ is raised so a later stamp never stores a total below what was read out; entries
    // now wholly read out are dropped.
    takenIn_ = std::max(takenIn_, readOut_);
    while (!arrivals_.isEmpty() && arrivals_.first().first <= readOut_)
        arrivals_.removeFirst();
    return all;
}

QList<MeterPort::Piece> SerialPort::inputPieces()
{
    takeIn();
    if (!port_->isOpen()) return {};
    // Bytes taken in by the waits raise no signal here, so they are stamped now and get the time
    // of this call.
    stampArrival(); // what came without a signal came by now
    const qint64 from = readOut_;
    const QByteArray all = port_->readAll();
    readOut_ += all.size();
    QList<Piece> pieces;
    qint64 at = from;
    // E.g. readOut_ 10 before, stored totals 14 at t1 and 20 at t2, and 10 bytes read: the pieces
    // are bytes 10 to 13 at t1 and 14 to 19 at t2. Entries at or below the start are skipped, and
    // each end is held to readOut_.
    for (const auto& [upTo, ns] : std::as_const(arrivals_)) {
        if (upTo <= at) continue;
        pieces.append({all.mid(at - from, std::min(upTo, readOut_) - at), ns});
        at = upTo;
        if (at >= readOut_) break;
    }
    while (!arrivals_.isEmpty() && arrivals_.first().first <= readOut_)
        arrivals_.removeFirst();
    return pieces;
}

bool SerialPort::output(const QByteArray& bytes)
{
    if (!port_->isOpen()) {
        error_ = tr("the port is closed");
        return false;
    }
    // An empty write succeeds without touching the port.
    if (bytes.isEmpty()) return true;
    if (port_->write(bytes) != bytes.size()) {
        error_ = port_->errorString();
        port_->clearError();
        return false;
    }
    // Push the bytes to the system now rather than at the next event loop.
    while (port_->bytesToWrite() > 0)
        if (!port_->waitForBytesWritten(WriteWaitMs)) {
            error_ = port_->error() == QSerialPort::TimeoutError
                         ? tr("the line took no byte for %1 ms").arg(WriteWaitMs)
                         : port_->errorString();
            port_->clearError();
            return false;
        }
    return true;
}

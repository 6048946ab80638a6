#include "boardmodel.h"
#include "codechost.h"
#include "ctlformat.h"
#include "ctlexit.h"
#include "ctloptions.h"
#include "ctlrequest.h"
#include "ordinaryuser.h"
#include "protocolnumbers.h"
#include "ptypair.h"
#include "remoteaddress.h"
#include "usertexts.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

// dimractl: its command line and output formats in-process, then the real
// program against the real virtual board on pseudo-terminals.
class tst_DimraCtl : public QObject
{
    Q_OBJECT

private slots:
    void arguments_data();
    void arguments();
    void remoteAddresses_data();
    void remoteAddresses();
    void requests_data();
    void requests();
    void portPathsKeepEveryByte_data();
    void portPathsKeepEveryByte();
    void formats_data();
    void formats();
    void exitCodes_data();
    void exitCodes();
    void program_data();
    void program();
    void onlyTheOpenLinkFrameReachesABoardThatNeverAnswers();
    void settingsFollowTheChannel1ReplyAndVerifyFindsADifference();
    void aPresetSavedFromTheBoardGoesOutAsTheSetOfItsValues();
    void getCountsFromTheChannel1ReplyAndInventsNothing();
    void setThenExitDeliversEveryByteToAPacedBoard();
    void monitorPrintsRepliesHoldsThePortAndEndsWithExit1WhenTheBoardIsLost();
    void aPathThatIsNotTextOpensAsInTheWindow();
    void aBoardLostDuringSetIsReportedAsALoss();
    void stopSignalsLeaveThePortToTheNextUser_data();
    void stopSignalsLeaveThePortToTheNextUser();
    void speaksOneLanguage();
};

namespace {

// The options as one line, for comparing in a table.
QString describe(const CtlParse &parse)
{
    switch (parse.outcome) {
    case CCommandLine::Help: return QStringLiteral("help");
    case CCommandLine::Version: return QStringLiteral("version");
    case CCommandLine::Error: return QStringLiteral("error");
    case CCommandLine::Run: break;
    }
    const CtlOptions &o = parse.options;
    static const char *const names[] = {"list", "get", "set", "off", "monitor", "session", "preset"};
    QStringList parts{QString::fromLatin1(names[int(o.command)]), QStringLiteral("port=") + QString::fromUtf8(o.port),
                      QStringLiteral("t=%1").arg(o.timeoutMs)};
    if (o.json)
        parts << QStringLiteral("json");
    if (o.verify)
        parts << QStringLiteral("verify");
    for (int code : CDimraProtocol::kValueCodes)
        if (o.values[code])
            parts << QStringLiteral("%1=%2").arg(CDimraProtocol::ValueKey(code)).arg(*o.values[code]);
    if (o.broker)
        parts << QStringLiteral("broker=") + o.broker->text();
    return parts.join(QLatin1Char(' '));
}

struct Run
{
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
};

// Arguments written as one line, @ standing for a device.
QStringList words(const QString &line, const QString &device = QString())
{
    return QString(line).replace(QLatin1Char('@'), device).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}


// A board's reply reporting a value.
QByteArray boardReply(int code, int value)
{
    return CBoardModel::buildReply(code, CBoardModel::valueData(code, value));
}

// A child environment without any DIMRA_COM<n> of the test's own.
QProcessEnvironment cleanEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (int n = 1; n <= kCommPortCount; ++n)
        env.remove(QStringLiteral("DIMRA_COM%1").arg(n));
    return env;
}

Run finish(QProcess &ctl)
{
    Run run;
    run.finished = ctl.waitForFinished(15000) && ctl.exitStatus() == QProcess::NormalExit;
    run.exitCode = ctl.exitCode();
    run.out = QString::fromUtf8(ctl.readAllStandardOutput());
    run.err = QString::fromUtf8(ctl.readAllStandardError());
    return run;
}

Run runCtl(const QStringList &args, const QProcessEnvironment &env = cleanEnvironment(), const QByteArray &input = {})
{
    QProcess ctl;
    ctl.setProcessEnvironment(env);
    ctl.start(QStringLiteral(DIMRA_CTL_PROGRAM), args);
    ctl.write(input);
    ctl.closeWriteChannel();
    return finish(ctl);
}

// Starts dimractl with args (@ for the line's device), the test playing the
// board; true once the program's open-link frame has arrived.
bool startOnLine(QProcess &ctl, PtyPair &line, const QString &args)
{
    ctl.start(QStringLiteral(DIMRA_CTL_PROGRAM), words(args, line.slavePath()));
    const QByteArray openLink = CodecHost().frameFor(CDimraProtocol::CmdOpenLink, 0);
    return line.readExactly(int(openLink.size()), 5000) == openLink;
}

// Starts dimra-board on a pseudo-terminal of its own; the device it prints.
QString startBoard(QProcess &board, const QString &args)
{
    board.setStandardErrorFile(QProcess::nullDevice());
    board.start(QStringLiteral(DIMRA_BOARD_PROGRAM), words(args));
    QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired() && board.state() != QProcess::NotRunning) {
        board.waitForReadyRead(100);
        while (board.canReadLine()) {
            const QString line = QString::fromLocal8Bit(board.readLine()).trimmed();
            if (line.startsWith(QLatin1String("DIMRA_COM1=")))
                return line.mid(11);
        }
    }
    return QString();
}

} // namespace

void tst_DimraCtl::arguments_data()
{
    QTest::addColumn<QString>("args");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("errorNames"); // a word the error message must contain

    auto row = [](const char *name, const QString &args, const QString &expected, const QString &error = {}) {
        QTest::newRow(name) << args << expected << error;
    };
    row("get with the defaults", "get", "get port=COM1 t=1000");
    row("options after the command", "set --ch1 40 -p /dev/ttyUSB0 -t 250", "set port=/dev/ttyUSB0 t=250 ch1=40");
    row("every value at its limit", "--json set --freq 150000 --ch1 0 --ch2 100 --ch3 50 --verify",
        "set port=COM1 t=1000 json verify frequency=150000 ch1=0 ch2=100 ch3=50");
    row("off is the three channels at 0", "-p com12 off", "off port=com12 t=1000 ch1=0 ch2=0 ch3=0");
    row("the highest number", "-p COM256 get", "get port=COM256 t=1000");
    row("monitor with --json", "--json monitor", "monitor port=COM1 t=1000 json");
    row("session", "-p /tmp/dimra -t 300 session", "session port=/tmp/dimra t=300");
    row("a board behind a bridge", "-p mqtts://lab/bench get", "get port=mqtts://lab/bench t=1000");
    row("the boards a broker knows", "list mqtt://lab", "list port=COM1 t=1000 broker=mqtt://lab:1883");
    row("help", "get --help", "help");
    row("version", "-v", "version");
    // Refused, with the word the message must name: "arguments|word".
    for (const char *refused : {"set --freq 24|24", "set --freq 150001|150001", "set --ch2 101|101", "set --ch3 -1|-1",
                                "set --ch1 4.5|4.5", "set --ch1 +5|+5",
                                "set --ch1 5.0|\"5.0\" is not a whole number", "set --freq 1e3|\"1e3\" is not a whole number",
                                "set --ch1 100000000000000000000|100000000000000000000 is outside", "set --verify|--freq", "get --ch1 3|set", "off --verify|set", "session --ch1 3|set",
                                "-p COM257 get|COM257", "-t 0 get|0", "--json|command", "status|status", "get list|list",
                                "-p mqtt://lab get|no board", "get mqtt://lab|mqtt://lab", "list mqtt://lab/bench|names a board",
                                "preset save A|--from-board", "preset save A --ch1 1 --from-board|--from-board", "preset show A B|\"B\"", "preset list --verify|apply",
                                "preset|list, show, save, delete or apply", "preset frob A|\"frob\"", "preset show|name",
                                "preset apply A --ch1 3|preset save", "get --from-board|preset save only",
                                "list mqtt://lab get|\"get\" is one too many"}) {
        const QString args = QString::fromLatin1(refused).section(QLatin1Char('|'), 0, 0);
        QTest::newRow(qPrintable(args)) << args << QStringLiteral("error") << QString::fromLatin1(refused).section(QLatin1Char('|'), 1);
    }
}

void tst_DimraCtl::arguments()
{
    QFETCH(QString, args);
    QFETCH(QString, expected);
    QFETCH(QString, errorNames);
    const CtlParse parse = ParseCtlArguments(words("dimractl " + args));
    QCOMPARE(describe(parse), expected);
    if (!errorNames.isEmpty())
        QVERIFY2(parse.error.contains(errorNames), qPrintable(parse.error));
}

void tst_DimraCtl::remoteAddresses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("boardNamed");
    QTest::addColumn<QString>("expected"); // the address written out, or "error" and a word its message must name

    auto row = [](const char *name, const char *text, bool boardNamed, const char *expected) {
        QTest::newRow(name) << QString::fromUtf8(text) << boardNamed << QString::fromUtf8(expected);
    };
    row("MQTT's own port", "mqtt://broker.lab/bench", true, "mqtt://broker.lab:1883/bench");
    row("TLS's own port, and a user", "mqtts://alice@broker.lab/bench_1", true, "mqtts://alice@broker.lab:8883/bench_1");
    row("a port given, the scheme in capitals", "MQTT://Lab:1884/bench-2", true, "mqtt://Lab:1884/bench-2");
    row("an IPv6 address", "mqtt://[::1]:1883/bench", true, "mqtt://[::1]:1883/bench");
    row("a user with an escaped @", "mqtt://al%40ice@lab/bench", true, "mqtt://al%40ice@lab:1883/bench");
    row("the broker alone", "mqtt://lab:1884/", false, "mqtt://lab:1884");
    row("a password in the address", "mqtt://alice:secret@lab/bench", true, "error DIMRA_MQTT_PASSWORD_FILE");
    row("no user before the @", "mqtt://@lab/bench", true, "error no user");
    row("no board", "mqtt://lab", true, "error no board");
    row("a board where the broker alone goes", "mqtt://lab/bench", false, "error names a board");
    row("port 0", "mqtt://lab:0/bench", true, "error 1 to 65535");
    row("port 65536", "mqtt://lab:65536/bench", true, "error 1 to 65535");
    row("no port after the colon", "mqtt://lab:/bench", true, "error 1 to 65535");
    row("no host", "mqtt:///bench", true, "error no broker");
    row("an id over two levels", "mqtt://lab/bench/ch1", true, "error cannot be a board id");
    row("the bridges' own level", "mqtt://lab/bridge", true, "error not \"bridge\"");
    row("an IPv6 address without brackets", "mqtt://::1/bench", true, "error is not mqtt://");
    row("another scheme", "http://lab/bench", true, "error is not mqtt://");
}

void tst_DimraCtl::remoteAddresses()
{
    QFETCH(QString, text);
    QFETCH(bool, boardNamed);
    QFETCH(QString, expected);
    QString error;
    const std::optional<RemoteAddress> address = ParseRemoteAddress(text, boardNamed, &error);
    QCOMPARE(address ? address->text() : "error " + expected.mid(6), expected);
    QVERIFY2(address || error.contains(expected.mid(6)), qPrintable(error));
    QVERIFY2(!error.contains(QLatin1String("secret")), qPrintable(error)); // nor does any message quote it
    QCOMPARE(IsRemotePortName(text.toUtf8()), !text.startsWith(QLatin1String("http")));
}

void tst_DimraCtl::requests_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("expected"); // the request, or "error" and a word its message must name

    auto row = [](const char *name, const char *line, const char *expected) {
        QTest::newRow(name) << QByteArray(line) << QString::fromUtf8(expected);
    };
    row("set, values named as get prints them", R"({"op":"set","values":{"frequency":2000,"ch1":40},"verify":false})",
        "set frequency=2000 ch1=40");
    row("set with verify, every value at a limit",
        R"({"op":"set","values":{"ch3":100,"frequency":25,"ch2":0,"ch1":100},"verify":true})",
        "set verify frequency=25 ch1=100 ch2=0 ch3=100");
    row("escapes JSON knows, and minus zero", R"( {"op":"s\u0065t","values":{"ch1":40,"ch2":-0}} )", "set ch1=40 ch2=0");
    row("get", R"({"op":"get"})", "get");
    row("off is the three channels at 0", R"({"op":"off"})", "off ch1=0 ch2=0 ch3=0");
    row("watch on", R"({"op":"watch","on":true})", "watch on");
    row("watch off", R"({"op":"watch","on":false})", "watch off");
    row("close", R"({"op":"close"})", "close");
    for (const char *refused : {R"(set --ch1 40|JSON)", R"(["get"]|JSON)", R"({"op":"status"}|status)", R"({}|null)",
                                R"({"op":"set"}|values)", R"({"op":"set","values":{}}|values)",
                                R"({"op":"set","values":{"ch4":1}}|ch4)", R"({"op":"set","values":{"ch1":40,"ch2":101}}|101)",
                                R"({"op":"set","values":{"frequency":24}}|24)", R"({"op":"set","values":{"ch1":4.5}}|4.5)",
                                R"({"op":"set","values":{"ch1":"40"}}|"40")", R"({"op":"set","values":{"ch1":1},"verify":1}|verify)",
                                R"({"op":"set","valus":{"ch1":40}}|valus)", R"({"op":"get","values":{"ch1":0}}|values)",
                                R"({"op":"watch"}|on)", R"({"op":"set","values":{"ch1":200,"ch1":5}}|"ch1" is given twice)",
                                R"({"op":"preset","name":7}|name)", R"({"op":"preset","name":"A","values":{"ch1":1}}|values)",
                                R"({"op":"frob","op":"set","values":{"ch1":5}}|"op" is given twice)",
                                R"({"op":"set","values":{"ch1":1,"ch\u0031":2}}|"ch1" is given twice)",
                                R"({"op":"s\et","values":{"ch1":7}}|\e)", R"({"op":"set","values":{"ch1":5.0}}|ch1: "5.0")",
                                R"({"op":"set","values":{"ch1":1e1}}|1e1)", R"({"op":"set","values":{"frequency":2.5e4}}|2.5e4)",
                                R"({"op":"set","values":{"ch1":100000000000000000000}}|100000000000000000000 is outside)"}) {
        const QString text = QString::fromUtf8(refused);
        QTest::newRow(refused) << text.section(QLatin1Char('|'), 0, 0).toUtf8() << "error " + text.section(QLatin1Char('|'), 1);
    }
}

void tst_DimraCtl::requests()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, expected);
    const CtlRequest request = ParseCtlRequest(line);
    if (!request.error.isEmpty()) {
        QVERIFY2(expected.startsWith(QLatin1String("error ")), qPrintable(request.error));
        QVERIFY2(request.error.contains(expected.mid(6)), qPrintable(request.error));
        return;
    }
    static const char *const ops[] = {"set", "get", "off", "watch", "close", "preset"};
    QStringList parts{QString::fromLatin1(ops[int(request.op)])};
    if (request.verify)
        parts << QStringLiteral("verify");
    if (request.op == CtlOp::Watch)
        parts << QString::fromLatin1(request.on ? "on" : "off");
    for (int code : CDimraProtocol::kValueCodes)
        if (request.values[code])
            parts << QStringLiteral("%1=%2").arg(CDimraProtocol::ValueKey(code)).arg(*request.values[code]);
    QCOMPARE(parts.join(QLatin1Char(' ')), expected);
}

void tst_DimraCtl::portPathsKeepEveryByte_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::newRow("UTF-8") << QByteArray("/dev/serial/by-id/光源控制器");
    QTest::newRow("a byte that is not UTF-8") << QByteArray("/tmp/port\xff");
    QTest::newRow("a cut sequence") << QByteArray("/tmp/\xe5\x85port");
    // Its second half looks like an escaped byte, and is none.
    QTest::newRow("a character beyond U+FFFF") << QByteArray("/tmp/\xf0\x90\x82\x80");
}

void tst_DimraCtl::portPathsKeepEveryByte()
{
    QFETCH(QByteArray, path);
    const char *const argv[] = {"dimractl", "-p", path.constData(), "get"};
    const QStringList arguments = CommandLineArguments(4, argv);
    QCOMPARE(CommandLineBytes(arguments.at(2)), path);
    const CtlParse parse = ParseCtlArguments(arguments);
    QCOMPARE(parse.outcome, CCommandLine::Run);
    QCOMPARE(parse.options.port, path);
}

void tst_DimraCtl::formats_data()
{
    QTest::addColumn<QString>("printed");
    QTest::addColumn<QString>("expected");

    // Full reports, single replies and JSON values show in the program's runs below.
    const BoardValues partial = {std::nullopt, 7, std::nullopt, 0, 25};
    QTest::newRow("unreported as text") << FormatValues(partial, false)
                                        << "frequency 25 Hz\nch1 7 %\nch2 unknown\nch3 0 %\n";
    // An adapter known by a stable name, and a number with nothing behind it.
    const CommPortTargets ports = {{1, {QStringLiteral("/dev/pts/3"), QStringLiteral("a \"b\"\\c"), "/dev/pts/3",
                                        QStringLiteral("/dev/serial/by-id/usb-A"), QStringLiteral("pts/3 · A")}},
                                   {15, {QString(), QStringLiteral("无"), QByteArray(), QString(), QStringLiteral("（无设备）")}}};
    QTest::newRow("ports as one JSON array, escaped")
        << FormatPorts(ports, true)
        << "[\n"
           "{\"port\":\"COM1\",\"entry\":\"COM1  pts/3 · A\",\"device\":\"/dev/pts/3\","
           "\"stable\":\"/dev/serial/by-id/usb-A\",\"description\":\"a \\\"b\\\"\\\\c\"},\n"
           "{\"port\":\"COM15\",\"entry\":\"COM15  （无设备）\",\"device\":null,\"stable\":null,\"description\":\"无\"}\n"
           "]\n";
    // What bridges keep on a broker: bench served by the running one of two
    // bridges (the stopped one's id first) and named under a discovery
    // prefix of its own, spare listed and never heard of, attic left by its
    // bridge, and gone still online as its stopped bridge last said.
    const QList<RetainedMessage> kept = {
        {QStringLiteral("dimra/bridge/old/status"), "offline"}, {QStringLiteral("dimra/bridge/old/boards"), R"(["bench","gone"])"},
        {QStringLiteral("dimra/bridge/pi/status"), "online"}, {QStringLiteral("dimra/bridge/pi/boards"), R"(["spare","bench"])"},
        {QStringLiteral("dimra/bench/availability"), "online"}, {QStringLiteral("dimra/bench/state"), R"({"linked":true})"},
        {QStringLiteral("ha/light/dimra_bench/ch1/config"), R"({"device":{"name":"Bench lamp"}})"},
        {QStringLiteral("dimra/attic/availability"), "offline"}, {QStringLiteral("dimra/attic/state"), R"({"linked":false})"},
        {QStringLiteral("dimra/gone/availability"), "online"}, {QStringLiteral("dimra/gone/state"), R"({"linked":true})"}};
    RemoteAddress broker;
    broker.host = QStringLiteral("lab");
    broker.port = 1883;
    QTest::newRow("a broker's boards") << FormatBrokerBoards(BrokerBoards(kept), broker, false)
                                       << "mqtt://lab:1883/attic\tattic\t-\t-\toffline\n"
                                          "mqtt://lab:1883/bench\tbench\tBench lamp\tpi\tonline\n"
                                          "mqtt://lab:1883/gone\tgone\t-\told\toffline\n"
                                          "mqtt://lab:1883/spare\tspare\t-\tpi\toffline\n";
    QTest::newRow("a board without name or bridge as JSON")
        << FormatBrokerBoards(BrokerBoards(kept.mid(7, 2)), broker, true)
        << "[\n{\"port\":\"mqtt://lab:1883/attic\",\"id\":\"attic\",\"name\":null,\"bridge\":null,\"online\":false}\n]\n";
    QTest::newRow("a broker without boards as JSON") << FormatBrokerBoards({}, broker, true) << "[\n]\n";
    // An empty list is still one JSON array, and nothing as text.
    QTest::newRow("no presets as JSON") << FormatPresets({}, true) << "[\n]\n";
    QTest::newRow("no boards as text") << FormatBrokerBoards({}, RemoteAddress(), false) << "";
}

void tst_DimraCtl::formats()
{
    QFETCH(QString, printed);
    QFETCH(QString, expected);
    QCOMPARE(printed, expected);
}

void tst_DimraCtl::exitCodes_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("linkEnded"); // kind is how a link ended by itself, not a serial error
    QTest::addColumn<int>("exitCode");
    QTest::newRow("no such device") << int(CSerialError::NoSuchDevice) << false << 3;
    QTest::newRow("not a serial device") << int(CSerialError::NotSerial) << false << 3;
    QTest::newRow("no permission") << int(CSerialError::NoPermission) << false << 4;
    QTest::newRow("in use") << int(CSerialError::InUse) << false << 5;
    QTest::newRow("device lost") << int(CSerialError::DeviceLost) << false << 1;
    QTest::newRow("undiagnosed") << int(CSerialError::Failed) << false << 1;
    // Behind a bridge: the broker's host unknown or refusing, the broker
    // refusing the user, the broker lost. (No bridge serving the board is no
    // answer, and a setting the bridge refuses bad usage: tst_dimramqtt.)
    QTest::newRow("broker not reached") << int(CAbstractBoardLink::NotReached) << true << 3;
    QTest::newRow("broker refuses the user") << int(CAbstractBoardLink::NotAllowed) << true << 4;
    QTest::newRow("broker lost") << int(CAbstractBoardLink::LinkBroken) << true << 1;
}

void tst_DimraCtl::exitCodes()
{
    QFETCH(int, kind);
    QFETCH(bool, linkEnded);
    QFETCH(int, exitCode);
    QCOMPARE(int(linkEnded ? ExitCodeFor(CAbstractBoardLink::LossKind(kind)) : ExitCodeFor(CSerialError::Kind(kind))),
             exitCode);
}

void tst_DimraCtl::program_data()
{
    QTest::addColumn<QString>("mode");     // the board's, or "" for no board
    QTest::addColumn<QString>("args");     // @ stands for the board's device
    QTest::addColumn<QString>("env");      // NAME=value ... for the child, @ as in args
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");      // standard output, @ as in args
    QTest::addColumn<bool>("whole");       // out is all of it, not a part
    QTest::addColumn<QString>("err");      // a part of standard error
    QTest::addColumn<QByteArray>("input"); // standard input, closed after it

    const QString fresh = QStringLiteral("frequency 1000 Hz\nch1 0 %\nch2 0 %\nch3 0 %\n");

    QTest::newRow("get") << "report" << "-p @ get" << "" << 0 << fresh << true << "" << QByteArray();
    QTest::newRow("set --verify on a noisy board")
        << "noisy" << "-p @ set --freq 2500 --ch1 40 --verify" << "" << 0 << "" << true << "" << QByteArray();
    QTest::newRow("set --verify on an echoing board")
        << "echo" << "-p @ set --ch2 9 --ch3 100 --verify" << "" << 0 << "" << true << "" << QByteArray();
    QTest::newRow("list") << "report" << "list" << "DIMRA_COM5=@ LANGUAGE=zh_CN" << 0
                          << "COM5\t@\t-\t由环境变量 DIMRA_COM5 指定\n" << false << "" << QByteArray();
    QTest::newRow("COMn leading nowhere") << "" << "-p COM12 off" << "DIMRA_COM12=/dev/dimra-none" << 3
                                          << "" << true << "DIMRA_COM12" << QByteArray();
    QTest::newRow("COMn above 12 with no device") << "report" << "-p COM15 get" << "DIMRA_COM5=@" << 3 << "" << true
                                                  << "COM5 (pts/" << QByteArray();
    QTest::newRow("out of range before opening") << "" << "-p /dev/dimra-no-such set --ch1 101" << "" << 2
                                                 << "" << true << "101" << QByteArray();
    // Control characters given are shown escaped, never handed to the terminal.
    QTest::newRow("a path holding ESC") << "" << "-p /dev/dimra-\x1b[31m get" << "" << 3 << "" << true
                                        << "dimra-\\x1b[31m" << QByteArray();
    QTest::newRow("a command holding ESC") << "" << "fr\x1bob" << "" << 2 << "" << true << "fr\\x1bob" << QByteArray();
    // The presets file alone: none there is no presets; one that is not a
    // file is never read, and nothing is asked of a board; a write that
    // fails is an I/O error.
    QTest::newRow("preset list, no file") << "" << "--json preset list" << "DIMRA_PRESETS=/dev/dimra-none/presets.json" << 0
                                          << "[\n]\n" << true << "" << QByteArray();
    QTest::newRow("preset delete, no file") << "" << "preset delete A" << "DIMRA_PRESETS=/dev/dimra-none/presets.json" << 2
                                            << "" << true << "there is no preset \"A\"; there are no presets" << QByteArray();
    QTest::newRow("preset show, a device for a file") << "" << "preset show A" << "DIMRA_PRESETS=/dev/null" << 2 << "" << true
                                                      << "/dev/null is a folder, a device or a pipe" << QByteArray();
    QTest::newRow("preset apply, a device for a file") << "" << "-p /dev/dimra-no-such preset apply A" << "DIMRA_PRESETS=/dev/null"
                                                       << 2 << "" << true << "/dev/null is a folder" << QByteArray();
    QTest::newRow("preset save --from-board, a device for a file")
        << "" << "-p /dev/dimra-no-such preset save A --from-board" << "DIMRA_PRESETS=/dev/null" << 2 << "" << true
        << "Nothing was asked of the board." << QByteArray();
    QTest::newRow("preset save, the file cannot be written") << "" << "preset save A --ch1 1" << "DIMRA_PRESETS=/proc/dimra/presets.json"
                                                             << 1 << "" << true << "cannot write /proc/dimra/presets.json" << QByteArray();
    QTest::newRow("help") << "" << "--help" << "" << 0 << "Exit codes:\n  0  done" << false << "" << QByteArray();
    QTest::newRow("version") << "" << "--version" << "" << 0 << "dimractl " DIMRA_VERSION "\n" << true
                             << "" << QByteArray();
    // A refused request is answered in its turn, sends nothing, and the
    // session goes on; the end of the input closes it. Refusals read before
    // the board answered wait for the link's line; a line too long is named so.
    QTest::newRow("session")
        << "report" << "-p @ session" << "" << 0
        << R"({"event":"linked","device":"@"}
{"ok":false,"error":{"exit_code":2,"kind":"bad_usage","message":"\\e is not a JSON escape"}}
{"ok":false,"error":{"exit_code":2,"kind":"bad_usage","message":"the line is too long: a request is at most 65536 bytes"}}
{"ok":true}
{"ok":false,"error":{"exit_code":2,"kind":"bad_usage","message":"ch1: 101 is outside 0 to 100 %; nothing was sent"}}
{"ok":true,"values":{"frequency":1000,"ch1":0,"ch2":7,"ch3":0}}
)" << true << ""
        << QByteArray(R"({"op":"s\et","values":{"ch1":7}}
{"op":"set","values":{"ch1":)") + QByteArray(10 << 20, ' ') + R"(1}}
{"op":"set","values":{"ch2":7}}
{"op":"set","values":{"ch3":40,"ch1":101}}
{"op":"get"}
)";
    // A line of the limit's very length is a request, one byte more is not;
    // a last line without its newline still counts.
    const auto padded = [](const char *request, qsizetype length) {
        QByteArray line(request);
        return line.insert(line.size() - 1, QByteArray(length - line.size(), ' ')) + '\n';
    };
    QTest::newRow("a session's lines at the limit")
        << "report" << "-p @ session" << "" << 0
        << R"({"event":"linked","device":"@"}
{"ok":true}
{"ok":false,"error":{"exit_code":2,"kind":"bad_usage","message":"the line is too long: a request is at most 65536 bytes"}}
{"ok":true,"values":{"frequency":1000,"ch1":0,"ch2":7,"ch3":0}}
)" << true << ""
        << padded(R"({"op":"set","values":{"ch2":7}})", 65536) + padded(R"({"op":"set","values":{"ch2":9}})", 65537)
               + R"({"op":"get"})";
    // close ends the session: what follows it is neither done nor answered.
    QTest::newRow("a session closed before its last request")
        << "report" << "-p @ session" << "" << 0 << "{\"event\":\"linked\",\"device\":\"@\"}\n{\"ok\":true}\n{\"ok\":true}\n"
        << true << "" << QByteArray("{\"op\":\"set\",\"values\":{\"ch2\":7}}\n{\"op\":\"close\"}\n{\"op\":\"set\",\"values\":{\"ch2\":9}}\n");
    // A burst of settings merges on the paced line, and each is answered
    // in turn: those whose frame a later value took the place of too.
    QByteArray burst;
    for (int duty = 1; duty <= 20; ++duty)
        burst += QByteArray(R"({"op":"set","values":{"ch1":)") + QByteArray::number(duty) + "}}\n";
    QTest::newRow("a session's burst of settings")
        << "report" << "-p @ session" << "" << 0
        << "{\"event\":\"linked\",\"device\":\"@\"}\n" + QStringLiteral("{\"ok\":true}\n").repeated(20)
               + R"({"ok":true,"values":{"frequency":1000,"ch1":20,"ch2":0,"ch3":0}})" "\n"
        << true << "" << burst + R"({"op":"get"})" "\n";
    // A board that never answers ends the session: each request up to the
    // close is answered with it, as its one-shot command would exit.
    const QString noAnswer = R"({"ok":false,"error":{"exit_code":6,"kind":"no_answer","message":"the board on @ did not )"
                             R"(answer within 1000 ms; nothing was set.\nCheck that the board is powered and connected to )"
                             R"(this port, or give it longer with -t MS."}})" "\n";
    QTest::newRow("a session whose board never answers")
        << "quiet" << "-p @ -t 1000 session" << "" << 6 << noAnswer.repeated(3) << true << "did not answer within 1000 ms"
        << QByteArray("{\"op\":\"get\"}\n{\"op\":\"set\",\"values\":{\"ch1\":5}}\n{\"op\":\"close\"}\n{\"op\":\"get\"}\n");
}

void tst_DimraCtl::program()
{
    QFETCH(QString, mode);
    QFETCH(QString, args);
    QFETCH(QString, env);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(bool, whole);
    QFETCH(QString, err);
    QFETCH(QByteArray, input);

    QProcess board;
    QString device = QStringLiteral("/dev/dimra-no-board");
    if (!mode.isEmpty()) {
        device = startBoard(board, "--mode " + mode);
        QVERIFY(!device.isEmpty());
    }
    QProcessEnvironment childEnv = cleanEnvironment();
    for (const QString &assignment : words(env, device))
        childEnv.insert(assignment.section(QLatin1Char('='), 0, 0), assignment.section(QLatin1Char('='), 1));

    const Run run = runCtl(words(args, device), childEnv, input);
    QVERIFY2(run.finished, qPrintable(run.err));
    QVERIFY2(run.exitCode == exitCode, qPrintable(QStringLiteral("exit %1: %2").arg(run.exitCode).arg(run.err)));
    out.replace(QLatin1Char('@'), device);
    if (whole)
        QCOMPARE(run.out, out);
    else
        QVERIFY2(run.out.contains(out), qPrintable(run.out));
    QVERIFY2(run.err.contains(err), qPrintable(run.err));
    if (exitCode == 0)
        QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
}

void tst_DimraCtl::onlyTheOpenLinkFrameReachesABoardThatNeverAnswers()
{
    PtyPair line;
    const Run run = runCtl(words("-p @ -t 200 set --ch1 40", line.slavePath()));
    QVERIFY2(run.finished && run.exitCode == 6, qPrintable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("nothing was set")), qPrintable(run.err));
    // The program has ended: all it ever wrote is waiting at the far end.
    CodecHost codec;
    QCOMPARE(line.read().toHex(' '), codec.frameFor(CDimraProtocol::CmdOpenLink, 0).toHex(' '));
}

void tst_DimraCtl::settingsFollowTheChannel1ReplyAndVerifyFindsADifference()
{
    PtyPair line;
    QProcess ctl;
    QVERIFY(startOnLine(ctl, line, "-p @ set --ch1 40 --freq 2500 --verify"));
    CodecHost codec;
    const QByteArray openLink = codec.frameFor(CDimraProtocol::CmdOpenLink, 0);
    QVERIFY(line.write(boardReply(1, 0)));
    // Frequency first, then channel 1, then the request to report again.
    const QByteArray settings = codec.frameFor(CDimraProtocol::CmdFrequency, 2500)
        + codec.frameFor(CDimraProtocol::CmdChannel1, 40) + openLink;
    QCOMPARE(line.readExactly(int(settings.size()), 5000).toHex(' '), settings.toHex(' '));
    // The board reports channel 1 as set but holds another frequency.
    QVERIFY(line.write(boardReply(1, 40) + boardReply(2, 0) + boardReply(3, 0) + boardReply(4, 2400)));

    const Run run = finish(ctl);
    QVERIFY2(run.finished && run.exitCode == 7, qPrintable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("frequency set to 2500, board reports 2400")), qPrintable(run.err));
    QVERIFY2(!run.err.contains(QStringLiteral("ch1")), qPrintable(run.err));
}

void tst_DimraCtl::aPresetSavedFromTheBoardGoesOutAsTheSetOfItsValues()
{
    QProcess board;
    const QString device = startBoard(board, "--no-pacing");
    QTemporaryDir dir;
    QProcessEnvironment env = cleanEnvironment();
    env.insert(QStringLiteral("DIMRA_PRESETS"), dir.filePath(QStringLiteral("presets.json")));
    const auto ctl = [&env, &device](const char *args) { return runCtl(words(QString::fromUtf8(args), device), env); };
    QVERIFY(!device.isEmpty() && ctl("-p @ set --freq 2500 --ch1 40 --ch3 100").exitCode == 0);
    QVERIFY(ctl("preset save 暗场 --from-board -p @").exitCode == 0 && ctl("-p @ off").exitCode == 0);
    QCOMPARE(ctl("--json preset list").out, QStringLiteral("[\n{\"name\":\"暗场\",\"values\":{\"frequency\":2500,\"ch1\":40,\"ch2\":0,\"ch3\":100}}\n]\n"));
    const Run applied = ctl("-p @ preset apply 暗场 --verify"), missing = ctl("-p /dev/dimra-no-board preset apply A");
    QVERIFY2(applied.exitCode == 0 && missing.exitCode == 2, qPrintable(applied.err + missing.err));
    QVERIFY2(missing.err.contains(QStringLiteral("there is no preset \"A\"; the presets are \"暗场\"")), qPrintable(missing.err));
    // On the line, the frames the set of its values sends, byte for byte.
    PtyPair line;
    QProcess apply;
    apply.setProcessEnvironment(env);
    QVERIFY(startOnLine(apply, line, "-p @ preset apply 暗场") && line.write(boardReply(1, 0)));
    CodecHost codec;
    const QByteArray frames = codec.frameFor(CDimraProtocol::CmdFrequency, 2500) + codec.frameFor(CDimraProtocol::CmdChannel1, 40)
        + codec.frameFor(CDimraProtocol::CmdChannel2, 0) + codec.frameFor(CDimraProtocol::CmdChannel3, 100);
    QCOMPARE(line.readExactly(int(frames.size()), 5000).toHex(' '), frames.toHex(' '));
    QCOMPARE(finish(apply).exitCode, 0);
}

void tst_DimraCtl::getCountsFromTheChannel1ReplyAndInventsNothing()
{
    PtyPair line;
    QProcess ctl;
    QVERIFY(startOnLine(ctl, line, "-p @ -t 300 --json get"));
    // A reply left over from before the link, then the link and one more.
    QVERIFY(line.write(boardReply(2, 55) + boardReply(1, 40) + boardReply(3, 7)));

    const Run run = finish(ctl);
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(run.out, QStringLiteral("{\"frequency\":null,\"ch1\":40,\"ch2\":null,\"ch3\":7}\n"));
    QVERIFY2(run.err.contains(QStringLiteral("frequency, ch2")), qPrintable(run.err));
}

void tst_DimraCtl::setThenExitDeliversEveryByteToAPacedBoard()
{
    QProcess board;
    const QString device = startBoard(board, QString()); // paced at 9600 baud
    QVERIFY(!device.isEmpty());
    const Run written = runCtl(words("-p @ set --freq 150000 --ch1 100 --ch2 0 --ch3 99", device));
    QVERIFY2(written.finished && written.exitCode == 0, qPrintable(written.err));
    const Run read = runCtl(words("-p @ --json get", device));
    QVERIFY2(read.finished && read.exitCode == 0, qPrintable(read.err));
    QCOMPARE(read.out, QStringLiteral("{\"frequency\":150000,\"ch1\":100,\"ch2\":0,\"ch3\":99}\n"));
}

void tst_DimraCtl::monitorPrintsRepliesHoldsThePortAndEndsWithExit1WhenTheBoardIsLost()
{
    QProcess board;
    const QString device = startBoard(board, "--no-pacing");
    QVERIFY(!device.isEmpty());
    QProcess monitor;
    monitor.start(QStringLiteral(DIMRA_CTL_PROGRAM), words("-p @ --json monitor", device));
    QVERIFY(monitor.waitForStarted());
    QByteArray lines;
    QDeadlineTimer deadline(5000);
    while (lines.count('\n') < 4 && !deadline.hasExpired()) {
        monitor.waitForReadyRead(50);
        lines += monitor.readAllStandardOutput();
    }
    QCOMPARE(lines, QByteArray("{\"ch1\":0}\n{\"ch2\":0}\n{\"ch3\":0}\n{\"frequency\":1000}\n"));

    // Refused at once: a wait for the board would outlast runCtl's bound.
    const Run held = runCtl(words("-p @ -t 60000 get", device));
    QVERIFY2(held.finished && held.exitCode == 5, qPrintable(held.err));
    QVERIFY2(held.err.contains(QStringLiteral("in use")), qPrintable(held.err));

    board.terminate();
    QVERIFY(board.waitForFinished(5000));
    QVERIFY(monitor.waitForFinished(5000));
    QCOMPARE(monitor.exitStatus(), QProcess::NormalExit);
    QCOMPARE(monitor.exitCode(), 1);
    const QString err = QString::fromUtf8(monitor.readAllStandardError());
    QVERIFY2(err.contains(QStringLiteral("lost the board")), qPrintable(err));
}

void tst_DimraCtl::aPathThatIsNotTextOpensAsInTheWindow()
{
    QProcess board;
    const QString device = startBoard(board, "--no-pacing");
    QVERIFY(!device.isEmpty());
    QTemporaryDir dir;
    const QByteArray link = QFile::encodeName(dir.path()) + "/port\xff";
    QCOMPARE(::symlink(QFile::encodeName(device).constData(), link.constData()), 0);
    const auto removeLink = qScopeGuard([&link] { ::unlink(link.constData()); });
    // A shell hands the bytes over as they are; a QString could not.
    QProcess ctl;
    ctl.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exec \"$0\" -p \"$1$(printf '\\377')\" get"),
                                     QStringLiteral(DIMRA_CTL_PROGRAM), dir.path() + QStringLiteral("/port")});
    const Run run = finish(ctl);
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(run.out, QStringLiteral("frequency 1000 Hz\nch1 0 %\nch2 0 %\nch3 0 %\n"));
}

void tst_DimraCtl::aBoardLostDuringSetIsReportedAsALoss()
{
    PtyPair line;
    QProcess ctl;
    QVERIFY(startOnLine(ctl, line, "-p @ set --freq 2500 --ch1 40 --ch2 41 --ch3 42"));
    CodecHost codec;
    QVERIFY(line.write(boardReply(1, 0)));
    // The first setting arrives; the rest still wait for the line as the
    // board goes away.
    const QByteArray first = codec.frameFor(CDimraProtocol::CmdFrequency, 2500);
    QCOMPARE(line.readExactly(int(first.size()), 5000).toHex(' '), first.toHex(' '));
    line.closeMaster();

    const Run run = finish(ctl);
    QVERIFY2(run.finished && run.exitCode == 1, qPrintable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("lost the board")), qPrintable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("  details: ")), qPrintable(run.err));
    QVERIFY2(!run.err.contains(QStringLiteral("did not carry")), qPrintable(run.err));
}

void tst_DimraCtl::stopSignalsLeaveThePortToTheNextUser_data()
{
    QTest::addColumn<QString>("run");  // @ for the device
    QTest::addColumn<int>("signal");    // sent once the port is locked; 0: none, the pipe breaks by itself
    QTest::addColumn<int>("shellStatus");
    QTest::addColumn<bool>("linked"); // the board answers first, and the input ends right after the signal
    QTest::newRow("Ctrl+C while set waits for the board") << "-p @ -t 60000 set --ch1 40" << SIGINT << 128 + SIGINT << false;
    QTest::newRow("SIGTERM during monitor") << "-p @ monitor" << SIGTERM << 128 + SIGTERM << false;
    QTest::newRow("monitor | head -c1") << "-p @ monitor | head -c1" << 0 << 128 + SIGPIPE << false;
    QTest::newRow("get printing to a reader that went") << "-p @ -t 100 get >&3" << 0 << 128 + SIGPIPE << false;
    // Output that cannot be written is an I/O error, not values read: get ends, monitor stops.
    QTest::newRow("get printing to a full disk") << "-p @ -t 100 get >/dev/full" << 0 << 1 << false;
    QTest::newRow("monitor printing to a full disk") << "-p @ monitor >/dev/full" << 0 << 1 << false;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        QTest::addRow("a session stopped by %d as its input ends", signal) << "-p @ session" << signal << 128 + signal << true;
}

void tst_DimraCtl::stopSignalsLeaveThePortToTheNextUser()
{
    QFETCH(QString, run);
    QFETCH(int, signal);
    QFETCH(int, shellStatus);
    QFETCH(bool, linked);
    // The test plays the board; dimractl runs as an ordinary user, its locks in a folder of the test's.
    PtyPair line;
    const QByteArray device = QFile::encodeName(line.slavePath());
    QCOMPARE(::chmod(device.constData(), 0666), 0);
    QTemporaryDir locks;
    QVERIFY(QFile::setPermissions(locks.path(), QFileDevice::Permissions(0x7777)));
    const QString lockFile = locks.filePath(QStringLiteral("LCK..") + line.slavePath().mid(5).replace('/', '_'));
    QProcessEnvironment env = cleanEnvironment();
    env.insert(QStringLiteral("DIMRA_LOCK_DIR"), locks.path());

    // bash says how the left side of a pipe ended; 3 is a pipe whose reader has gone.
    const QString script = QStringLiteral("exec 3> >(exit); wait $!; \"$0\" %1; exit ${PIPESTATUS[0]}").arg(QString(run).replace('@', line.slavePath()));
    const QStringList command = AsOrdinaryUser(QStringLiteral("bash"), {QStringLiteral("-c"), script, QStringLiteral(DIMRA_CTL_PROGRAM)});
    QProcess ctl;
    ctl.setProcessEnvironment(env);
    ctl.start(command.first(), command.mid(1));
    QVERIFY(ctl.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(lockFile), 5000); // the port is open
    if (linked) {
        QVERIFY(line.write(boardReply(1, 0)));
        QTRY_VERIFY_WITH_TIMEOUT(ctl.canReadLine(), 5000); // the link's line
    }
    if (signal != 0) {
        // The program, bash's child.
        QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(ctl.processId()));
        QVERIFY(children.open(QIODevice::ReadOnly));
        const pid_t child = pid_t(children.readAll().trimmed().toInt());
        QVERIFY(child > 0);
        QCOMPARE(::kill(child, signal), 0);
        if (linked)
            ctl.closeWriteChannel();
    } else {
        // Replies keep coming until the program has nowhere to print them.
        QDeadlineTimer deadline(5000);
        while (ctl.state() != QProcess::NotRunning && !deadline.hasExpired()) {
            QVERIFY(line.write(boardReply(1, 0)));
            ctl.waitForFinished(20);
        }
    }
    QVERIFY(ctl.state() == QProcess::NotRunning || ctl.waitForFinished(5000));
    QCOMPARE(ctl.exitCode(), shellStatus);

    // The process is gone, and with it the exclusive open; the lock must go too.
    QVERIFY(!QFile::exists(lockFile));
}

void tst_DimraCtl::speaksOneLanguage()
{
    // The Chinese run is program()'s list; the choice itself is tst_language's.
    QProcessEnvironment env = UserText::LocaleEnvironment(QStringLiteral("C.UTF-8"));
    for (int n = 1; n <= kCommPortCount; ++n)
        env.remove(QStringLiteral("DIMRA_COM%1").arg(n));
    // A missing device: the serial layer's own words, under dimractl's.
    const Run run = runCtl(words("-p /dev/dimra-no-such get"), env);
    QVERIFY2(run.finished && run.exitCode == 3 && run.err.contains("/dev/dimra-no-such"), qPrintable(run.err));
    QVERIFY2(!UserText::HasCjk(run.err), qPrintable(run.err));
}

QTEST_GUILESS_MAIN(tst_DimraCtl)
#include "tst_dimractl.moc"

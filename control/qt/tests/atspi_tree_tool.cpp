// qz_atspi_tree: reads a running program's window as a screen reader does,
// through the accessibility bus (AT-SPI over D-Bus), for the Xvfb tests
// (control/qt/tests/xvfb_session.sh, xs_atspi).
//
//   qz_atspi_tree <title> [--exact] [--check] [--timeout-ms N]
//       Waits until a showing window whose name begins with <title> (--exact:
//       is <title>) is on the bus and prints what is shown of it, one
//       accessible a line, indented by depth:
//         <role> "<name>"[ = <value>]
//       (the value of a slider or spin button, the text of a text or of an
//       entry, the line of a combo box). --check also lists on standard
//       error every control shown (button, check box, radio button, tab,
//       slider, spin button, combo box, entry, list, table, tree, progress
//       bar, menu item) without a name, and every name of a control with a
//       line break, a control character, or blanks around or doubled, and
//       fails when there is one.
// The session bus is $DBUS_SESSION_BUS_ADDRESS; it names the accessibility
// bus (org.a11y.Bus). Exit status 0 on success, 1 when the window did not
// come in time or --check found faults, 2 for bad arguments or no bus.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QThread>

#include <cstdio>
#include <cstring>
#include <optional>
#include <set>
#include <string>

namespace {

// An accessible: the bus name of its program and its object path.
struct ObjectRef {
  QString service;
  QDBusObjectPath path;
};

QDBusArgument& operator<<(QDBusArgument& out, const ObjectRef& ref) {
  out.beginStructure();
  out << ref.service << ref.path;
  out.endStructure();
  return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, ObjectRef& ref) {
  in.beginStructure();
  in >> ref.service >> ref.path;
  in.endStructure();
  return in;
}

}  // namespace

Q_DECLARE_METATYPE(ObjectRef)
Q_DECLARE_METATYPE(QList<ObjectRef>)

namespace {

constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
// AT-SPI state bits (AtspiStateType).
constexpr int kStateShowing = 25;
constexpr int kStateVisible = 30;

struct Options {
  QString title;
  bool exact = false;
  bool check = false;
  int timeoutMs = 30000;
};

class Reader {
 public:
  explicit Reader(QDBusConnection bus) : bus_(std::move(bus)) {}

  QVariant Property(const ObjectRef& node, const char* iface, const char* name) const {
    QDBusMessage call = QDBusMessage::createMethodCall(node.service, node.path.path(),
                                                       "org.freedesktop.DBus.Properties", "Get");
    call << QString::fromLatin1(iface) << QString::fromLatin1(name);
    const QDBusMessage reply = bus_.call(call, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return QVariant();
    return qvariant_cast<QDBusVariant>(reply.arguments().first()).variant();
  }

  QList<ObjectRef> Children(const ObjectRef& node) const {
    QDBusMessage call = QDBusMessage::createMethodCall(node.service, node.path.path(), kAccessible, "GetChildren");
    const QDBusMessage reply = bus_.call(call, QDBus::Block, 5000);
    QList<ObjectRef> children;
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
      reply.arguments().first().value<QDBusArgument>() >> children;
    return children;
  }

  QString Call(const ObjectRef& node, const char* iface, const char* method, const QVariantList& args = {}) const {
    QDBusMessage call = QDBusMessage::createMethodCall(node.service, node.path.path(), iface, method);
    call.setArguments(args);
    const QDBusMessage reply = bus_.call(call, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return QString();
    return reply.arguments().first().toString();
  }

  QStringList Interfaces(const ObjectRef& node) const {
    QDBusMessage call = QDBusMessage::createMethodCall(node.service, node.path.path(), kAccessible, "GetInterfaces");
    const QDBusMessage reply = bus_.call(call, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return reply.arguments().first().toStringList();
  }

  bool Showing(const ObjectRef& node) const {
    QDBusMessage call = QDBusMessage::createMethodCall(node.service, node.path.path(), kAccessible, "GetState");
    const QDBusMessage reply = bus_.call(call, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
    QList<uint> words;
    reply.arguments().first().value<QDBusArgument>() >> words;
    auto bit = [&](int n) { return words.size() > n / 32 && (words[n / 32] >> (n % 32) & 1u) != 0; };
    return bit(kStateShowing) && bit(kStateVisible);
  }

  QString Name(const ObjectRef& node) const { return Property(node, kAccessible, "Name").toString(); }
  QString Role(const ObjectRef& node) const { return Call(node, kAccessible, "GetRoleName"); }

  QString Value(const ObjectRef& node, const QString& role) const {
    const QStringList interfaces = Interfaces(node);
    if (interfaces.contains("org.a11y.atspi.Value"))
      return QString::number(Property(node, "org.a11y.atspi.Value", "CurrentValue").toDouble());
    if (interfaces.contains("org.a11y.atspi.Text")) {
      const QString text = Call(node, "org.a11y.atspi.Text", "GetText", {0, -1});
      return text != Name(node) ? text : QString();
    }
    return QString();
  }

 private:
  QDBusConnection bus_;
};

// Roles of the things a user works with: each needs a name.
bool IsControlRole(const QString& role) {
  static const std::set<QString> roles{"push button", "toggle button", "check box", "radio button", "page tab",
                                       "slider", "spin button", "combo box", "entry", "password text", "list",
                                       "table", "tree", "tree table", "progress bar", "menu item", "check menu item",
                                       "radio menu item"};
  return roles.count(role) != 0;
}

// Where a control keeps its items (their names are Qt's).
bool HoldsItems(const QString& role) {
  return role == "list" || role == "table" || role == "tree" || role == "tree table" || role == "combo box" ||
         role == "menu bar" || role == "scroll bar";
}

bool Clean(const QString& name) {
  for (QChar c : name)
    if (c.category() == QChar::Other_Control) return false;
  return name == name.simplified();
}

class Walk {
 public:
  Walk(const Reader& reader, bool check) : reader_(reader), check_(check) {}

  void Visit(const ObjectRef& node, int depth) {
    if (depth > 40 || !reader_.Showing(node)) return;
    const QString role = reader_.Role(node);
    const QString name = reader_.Name(node);
    const QString value = reader_.Value(node, role);
    std::printf("%s%s \"%s\"%s\n", std::string(static_cast<std::size_t>(depth) * 2, ' ').c_str(),
                role.toUtf8().constData(), name.toUtf8().constData(),
                value.isEmpty() ? "" : (" = " + value).toUtf8().constData());
    if (check_ && IsControlRole(role)) {
      if (name.trimmed().isEmpty())
        Fault(role + ": no name");
      else if (!Clean(name))
        Fault(role + " \"" + name + "\": a line break, a control character or blanks around or doubled");
    }
    if (HoldsItems(role)) return;
    for (const ObjectRef& child : reader_.Children(node)) Visit(child, depth + 1);
  }

  int faults = 0;

 private:
  void Fault(const QString& what) {
    ++faults;
    std::fprintf(stderr, "qz_atspi_tree: %s\n", what.toUtf8().constData());
  }

  const Reader& reader_;
  bool check_;
};

std::optional<ObjectRef> FindWindow(const Reader& reader, const Options& o) {
  const ObjectRef root{"org.a11y.atspi.Registry", QDBusObjectPath("/org/a11y/atspi/accessible/root")};
  for (const ObjectRef& app : reader.Children(root)) {
    for (const ObjectRef& window : reader.Children(app)) {
      const QString name = reader.Name(window);
      const bool matches = o.exact ? name == o.title : name.startsWith(o.title);
      if (matches && reader.Showing(window)) return window;
    }
  }
  return std::nullopt;
}

int Usage() {
  std::fprintf(stderr, "usage: qz_atspi_tree <title> [--exact] [--check] [--timeout-ms N]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  qDBusRegisterMetaType<ObjectRef>();
  qDBusRegisterMetaType<QList<ObjectRef>>();
  Options o;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--exact") == 0) {
      o.exact = true;
    } else if (std::strcmp(argv[i], "--check") == 0) {
      o.check = true;
    } else if (std::strcmp(argv[i], "--timeout-ms") == 0 && i + 1 < argc) {
      o.timeoutMs = std::atoi(argv[++i]);
    } else if (argv[i][0] != '-' && o.title.isEmpty()) {
      o.title = QString::fromUtf8(argv[i]);
    } else {
      return Usage();
    }
  }
  if (o.title.isEmpty()) return Usage();

  QDBusConnection session = QDBusConnection::sessionBus();
  if (!session.isConnected()) {
    std::fprintf(stderr, "qz_atspi_tree: no session bus\n");
    return 2;
  }
  const QDBusReply<QString> address =
      QDBusInterface("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", session).call("GetAddress");
  if (!address.isValid()) {
    std::fprintf(stderr, "qz_atspi_tree: no accessibility bus: %s\n", address.error().message().toUtf8().constData());
    return 2;
  }
  QDBusConnection bus = QDBusConnection::connectToBus(address.value(), "a11y");
  if (!bus.isConnected()) {
    std::fprintf(stderr, "qz_atspi_tree: cannot reach the accessibility bus %s\n", address.value().toUtf8().constData());
    return 2;
  }
  const Reader reader(bus);
  QElapsedTimer waited;
  waited.start();
  std::optional<ObjectRef> window;
  while (!(window = FindWindow(reader, o)) && waited.elapsed() < o.timeoutMs) QThread::msleep(100);
  if (!window) {
    std::fprintf(stderr, "qz_atspi_tree: no window \"%s\" on the accessibility bus\n", o.title.toUtf8().constData());
    return 1;
  }
  Walk walk(reader, o.check);
  walk.Visit(*window, 0);
  return walk.faults == 0 ? 0 : 1;
}

// The qzstandsim program as a shell starts it: its two lines, a port
// pointed at it, the transcript file, and its end on a signal.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/serial/serialport.h"
#include "platform/testsupport/qz_testsupport.h"

namespace {

// A started program and the reading end of its output. Finish has to be called once for each, to
// collect the process and close the stream.
struct Program {
  pid_t pid = -1;
  FILE* out = nullptr;
};

// The child's standard output and error both go into the pipe, so error messages are read by
// NextLine like the ordinary lines. If the program cannot be started the child ends with 127,
// which Finish then returns.
Program StartProgram(const std::vector<std::string>& args) {
  int pipeFds[2];
  EXPECT_EQ(::pipe(pipeFds), 0);
  Program program;
  program.pid = ::fork();
  if (program.pid == 0) {
    ::dup2(pipeFds[1], 1);
    ::dup2(pipeFds[1], 2);
    // The pointers refer to path and args, which stay in place until execv; the null pointer added
    // last ends the list for it.
    std::vector<char*> argv;
    const std::string path = std::string(QZ_BIN_DIR) + "/qzstandsim";
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(path.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  // The parent has closed its own writing end by now. Otherwise the stream would not come to an
  // end when the program does, and a read after the last line would wait.
  program.out = ::fdopen(pipeFds[0], "r");
  return program;
}

std::string NextLine(Program& program) {
  char line[512] = {};
  // Waits until the program has written a line. The end of the output gives an empty text, the
  // same as a blank line, and a line of more than 511 characters would come in pieces.
  if (!std::fgets(line, sizeof line, program.out)) return {};
  std::string text = line;
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// Skips the program's banner, takes the line it gives for COM<n> and opens
// that port with the default settings; null when it gave none.
decltype(plat::serial::SerialPort::Open("")) OpenProgramPort(Program& program, int n) {
  NextLine(program);
  const std::string setting = NextLine(program);
  const std::string name = "QZ_COMPORT_" + std::to_string(n);
  EXPECT_EQ(setting.rfind(name + "=/dev/pts/", 0), 0u) << setting;
  // The check above reports a wrong line but does not leave the function, so this return keeps a
  // wrong path out of the environment.
  if (setting.rfind(name + "=", 0) != 0) return nullptr;
  ::setenv(name.c_str(), setting.substr(setting.find('=') + 1).c_str(), 1);
  // The port name is resolved through the variable just set, so the variable must be in place
  // before Open.
  auto port = plat::serial::SerialPort::Open("COM" + std::to_string(n));
  if (port && !port->Apply(plat::serial::LineSettings{})) return nullptr;
  return port;
}

int Finish(Program& program, int signal) {
  // Signal 0 means that none is sent and the program is expected to end by itself, as it does
  // after bad arguments or --list.
  if (signal) ::kill(program.pid, signal);
  int status = 0;
  ::waitpid(program.pid, &status, 0);
  std::fclose(program.out);
  // A program killed by the signal has no exit status and gives -1. A result of 0 after SIGINT or
  // SIGTERM therefore shows that it caught the signal and ended in order.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(QzstandsimTest, ServesAProfileOnThePortItNamesUntilInterrupted) {
  qztest::TempDir dir;
  const std::string transcript = dir.path() + "/traffic.log";
  Program program = StartProgram({"--profile", "qzkev2", "--port", "COM4", "--transcript", transcript});
  const std::string banner = NextLine(program);
  const std::string setting = NextLine(program);
  EXPECT_NE(banner.find("qzkev2 (current dialect, 9600 baud) on /dev/pts/"), std::string::npos) << banner;
  ASSERT_EQ(setting.rfind("QZ_COMPORT_4=/dev/pts/", 0), 0u) << setting;

  ::setenv("QZ_COMPORT_4", setting.substr(setting.find('=') + 1).c_str(), 1);
  auto port = plat::serial::SerialPort::Open("COM4");
  ASSERT_TRUE(port);
  ASSERT_TRUE(port->Apply(plat::serial::LineSettings{}));
  ASSERT_TRUE(port->Write("70002\r", 6));
  ASSERT_TRUE(port->WaitForChar('\r', 2000));
  char reply[64] = {};
  const long n = port->ReadQueued(reply, sizeof reply - 1);
  // The text is built from the number of bytes read, with a failed read counted as none.
  EXPECT_EQ(std::string(reply, n > 0 ? static_cast<std::size_t>(n) : 0), "70002 QZKEV2 V3.2\r");
  port.reset();

  EXPECT_EQ(Finish(program, SIGINT), 0);
  // The transcript is read after Finish, when the program has ended and can add nothing more to
  // it.
  std::ifstream in(transcript);
  std::ostringstream text;
  text << in.rdbuf();
  // The transcript writes the carriage return as a backslash and an r, hence the doubled
  // backslash.
  EXPECT_NE(text.str().find("host> \"70002\\r\""), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("dev>  \"70002 QZKEV2 V3.2\\r\""), std::string::npos) << text.str();
}

// SIGUSR1 writes what the units hold into the state file, again after
// every change; the program goes on serving.
TEST(QzstandsimTest, WritesTheUnitsStateOnRequest) {
  qztest::TempDir dir;
  const std::string state = dir.path() + "/units.state";
  Program program = StartProgram({"--profile", "qzkev2", "--port", "COM5", "--state", state});
  NextLine(program);
  const std::string setting = NextLine(program);
  ASSERT_EQ(setting.rfind("QZ_COMPORT_5=/dev/pts/", 0), 0u) << setting;
  auto written = [&state, &program]() {
    // The old file is removed first, so that a file found afterwards was written after this
    // request.
    std::remove(state.c_str());
    ::kill(program.pid, SIGUSR1);
    // Looks every 10 ms, 500 times, which is about 5 seconds. If no file appears the empty text
    // returned makes the caller's checks fail.
    for (int i = 0; i < 500; ++i) {
      std::ifstream in(state);
      if (in) {
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
      }
      ::usleep(10000);
    }
    return std::string();
  };
  const std::string before = written();
  EXPECT_NE(before.find("[Unit71]\n"), std::string::npos) << before;
  EXPECT_NE(before.find("\nlower=100000\n"), std::string::npos) << before;

  ::setenv("QZ_COMPORT_5", setting.substr(setting.find('=') + 1).c_str(), 1);
  auto port = plat::serial::SerialPort::Open("COM5");
  ASSERT_TRUE(port);
  ASSERT_TRUE(port->Apply(plat::serial::LineSettings{}));
  ASSERT_TRUE(port->Write("71026 150000\r", 13));
  // The acknowledge shows that the command has been handled, so the state asked for next must hold
  // the new value.
  ASSERT_TRUE(port->WaitForChar('\r', 2000));
  port.reset();
  const std::string after = written();
  EXPECT_NE(after.find("\nlower=150000\n"), std::string::npos) << after;
  EXPECT_EQ(Finish(program, SIGTERM), 0);
}

TEST(QzstandsimTest, TakesTheLinesTimeWhenAsked) {
  Program program = StartProgram({"--profile", "qzkev2", "--port", "COM5", "--line-time"});
  const std::string banner = NextLine(program);
  const std::string setting = NextLine(program);
  EXPECT_NE(banner.find("qzkev2 (current dialect, 9600 baud, taking the line's time) on /dev/pts/"),
            std::string::npos)
      << banner;
  ASSERT_EQ(setting.rfind("QZ_COMPORT_5=/dev/pts/", 0), 0u) << setting;
  ::setenv("QZ_COMPORT_5", setting.substr(setting.find('=') + 1).c_str(), 1);
  auto port = plat::serial::SerialPort::Open("COM5");
  ASSERT_TRUE(port);
  ASSERT_TRUE(port->Apply(plat::serial::LineSettings{}));
  // 6 bytes there and 18 back at 9600 baud: 25 ms.
  const auto sent = std::chrono::steady_clock::now();
  ASSERT_TRUE(port->Write("70002\r", 6));
  ASSERT_TRUE(port->WaitForChar('\r', 2000));
  // A byte takes ten bits on the line with its start and stop bit: 24 bytes * 10 / 9600 = 25 ms.
  // The bound lies slightly below that, and there is no upper bound because a busy machine may add
  // any delay.
  EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::microseconds(24900));
  port.reset();
  EXPECT_EQ(Finish(program, SIGTERM), 0);
}

// --hold-reply: the reply to the first 70002 comes with the second one's.
TEST(QzstandsimTest, HoldsBackTheReplyItIsToldOf) {
  Program program = StartProgram({"--profile", "qzkev2", "--port", "COM6", "--hold-reply", "70002"});
  auto port = OpenProgramPort(program, 6);
  ASSERT_TRUE(port);
  ASSERT_TRUE(port->Write("70002\r", 6));
  // Running out of time is the expected result here: the first reply must not arrive by itself.
  EXPECT_FALSE(port->WaitForChar('\r', 200)) << "held back";
  ASSERT_TRUE(port->Write("70002\r", 6));
  // Two replies of 18 bytes make 36. Reading byte by byte collects both, whether they come
  // together or one after the other, and stops after 2 seconds without a byte.
  std::string got;
  char byte = 0;
  while (got.size() < 36 && port->ReadByte(&byte, 2000) == 1) got += byte;
  EXPECT_EQ(got, "70002 QZKEV2 V3.2\r70002 QZKEV2 V3.2\r");
  port.reset();
  EXPECT_EQ(Finish(program, SIGTERM), 0);

  // Four digits make no command code. The program must name the value and end with status 2.
  Program bad = StartProgram({"--profile", "qzkev2", "--hold-reply", "7100"});
  EXPECT_NE(NextLine(bad).find("bad --hold-reply 7100"), std::string::npos);
  EXPECT_EQ(Finish(bad, 0), 2);
}

// --fault-rate: no fault while --faults-after waits, all replies lost or
// garbled once SIGUSR2 began them at 100 %, counted in the state; a rate
// that is no percentage is refused.
TEST(QzstandsimTest, RandomFaultsBeginWhenToldAndAreCountedInTheState) {
  qztest::TempDir dir;
  const std::string state = dir.path() + "/units.state";
  Program program = StartProgram(
      {"--profile", "qzkev2", "--port", "COM7", "--state", state, "--fault-rate", "100,3", "--faults-after", "600"});
  const std::string banner = NextLine(program);
  EXPECT_NE(banner.find("100 % of the replies lost or garbled after a while"), std::string::npos) << banner;
  const std::string setting = NextLine(program);
  ASSERT_EQ(setting.rfind("QZ_COMPORT_7=/dev/pts/", 0), 0u) << setting;
  ::setenv("QZ_COMPORT_7", setting.substr(setting.find('=') + 1).c_str(), 1);
  auto port = plat::serial::SerialPort::Open("COM7");
  ASSERT_TRUE(port);
  ASSERT_TRUE(port->Apply(plat::serial::LineSettings{}));
  // Gives the reply to one query, or an empty text when no carriage return came within 300 ms,
  // which is how a lost reply shows.
  const auto answer = [&port] {
    char buffer[64] = {};
    if (!port->Write("71023\r", 6) || !port->WaitForChar('\r', 300)) return std::string();
    const long n = port->ReadQueued(buffer, sizeof buffer);
    return std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
  };
  EXPECT_EQ(answer(), "71023 400000\r") << "before the faults begin";
  ::kill(program.pid, SIGUSR2);
  int faulted = 0;
  for (int i = 0; i < 10; ++i) {
    // A lost reply and a garbled one both differ from the right text, so at 100 % each of the ten
    // rounds must count.
    if (answer() != "71023 400000\r") ++faulted;
    // What is left of a garbled reply is dropped, so that the next round is judged by its own
    // reply.
    port->Purge(true, false);
  }
  EXPECT_EQ(faulted, 10);
  // Without this the loop below could take up a state file from before the request.
  std::remove(state.c_str());
  ::kill(program.pid, SIGUSR1);
  std::string text;
  for (int i = 0; i < 500 && text.empty(); ++i) {
    ::usleep(10000);
    text = qztest::ReadFile(state);
  }
  const std::size_t section = text.find("[RandomFaults]\nlost=");
  ASSERT_NE(section, std::string::npos) << text;
  // The search starts at the section found above, so a line of the same name in an earlier section
  // would not satisfy it.
  EXPECT_NE(text.find("\ngarbled=", section), std::string::npos) << text;
  port.reset();
  EXPECT_EQ(Finish(program, SIGTERM), 0);

  // In turn: no number, more than 100, less than 0, and a comma with nothing after it.
  for (const char* rate : {"x", "101", "-1", "3,"}) {
    Program bad = StartProgram({"--profile", "qzkev2", "--fault-rate", rate});
    EXPECT_NE(NextLine(bad).find("bad --fault-rate"), std::string::npos) << rate;
    EXPECT_EQ(Finish(bad, 0), 2) << rate;
  }
}

// --garble-reply: the second reply to 71023 comes with a digit garbled,
// the reply to 77021 with the high bit of its byte 6 set.
TEST(QzstandsimTest, GarblesTheReplyItIsToldOf) {
  Program program = StartProgram(
      {"--profile", "qzkev2", "--port", "COM7", "--garble-reply", "71023,2", "--garble-reply", "77021@6"});
  auto port = OpenProgramPort(program, 7);
  ASSERT_TRUE(port);
  std::string got;
  for (const char* command : {"71023\r", "71023\r", "77021\r"}) {
    ASSERT_TRUE(port->Write(command, 6));
    char byte = 0;
    // Each reply is read up to its carriage return before the next command goes out, so the
    // replies cannot mix. The 2 seconds end the loop if one is missing.
    while (port->ReadByte(&byte, 2000) == 1) {
      got += byte;
      if (byte == '\r') break;
    }
  }
  EXPECT_EQ(got, "71023 400000\r71023 Z00000\r77021 \xb0\r");
  port.reset();
  EXPECT_EQ(Finish(program, SIGTERM), 0);

  // A comma with no count after it is refused, not taken as the first reply.
  Program bad = StartProgram({"--profile", "qzkev2", "--garble-reply", "71023,"});
  EXPECT_NE(NextLine(bad).find("bad --garble-reply 71023,"), std::string::npos);
  EXPECT_EQ(Finish(bad, 0), 2);
}

TEST(QzstandsimTest, ListsProfilesAndRefusesBadArguments) {
  Program list = StartProgram({"--list"});
  std::string names;
  // An empty line, which is also what the end of the output gives, ends the list. The blank added
  // to each name lets the searches below match the end of a name.
  for (std::string line; !(line = NextLine(list)).empty();) names += line + " ";
  EXPECT_EQ(Finish(list, 0), 0);
  EXPECT_NE(names.find("qzkev2 "), std::string::npos) << names;
  EXPECT_NE(names.find("qzgyk "), std::string::npos) << names;

  Program unknown = StartProgram({"--profile", "nothing-like-it"});
  EXPECT_NE(NextLine(unknown).find("cannot read"), std::string::npos);
  // Status 1 stands for a profile that cannot be read, 2 for arguments that are wrong in
  // themselves, as in the two cases below.
  EXPECT_EQ(Finish(unknown, 0), 1);
  Program badPort = StartProgram({"--profile", "qzkev2", "--port", "LPT1"});
  EXPECT_NE(NextLine(badPort).find("bad port"), std::string::npos);
  EXPECT_EQ(Finish(badPort, 0), 2);
  Program noProfile = StartProgram({});
  EXPECT_NE(NextLine(noProfile).find("usage"), std::string::npos);
  EXPECT_EQ(Finish(noProfile, 0), 2);
}

}  // namespace

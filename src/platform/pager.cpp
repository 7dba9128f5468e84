// openpager and closepager through popen (_popen on Windows), and the help
// command's pager run: fork and execvp on POSIX, CreateProcess with a
// quoted command line on Windows. Owns savedpipeaction; reads startup.pager
// and startup.progname (support/state.h).
#include "platform/pager.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "platform/console.h"
#include "support/signalhold.h"
#include "support/state.h"
#include "support/support.h"

namespace {
#ifndef _WIN32
// The SIGPIPE action before the open pager: a pager quit early must not end
// the program, so the pipe's writes just fail until closepager restores it.
void (*savedpipeaction)(int) = SIG_DFL;
// The quit action before the open pager (ignored meanwhile, as interrupt).
void (*savedquitaction)(int) = SIG_DFL;
#endif
// The interrupt action before the open pager: Ctrl+C reaches the pager and
// this program alike, and must end only the pager, which then returns to
// the prompt; the program waits for it in closepager.
void (*savedintaction)(int) = SIG_DFL;

// A file name beginning with '-' (from the file option or an include)
// would read as an option of the pager: it gets a leading "./".
std::string optionproof(const char *file)
{
  return file[0] == '-' ? std::string("./") + file : std::string(file);
}

FILE *openpipe(const char *command)
{
#ifdef _WIN32
  // cmd.exe runs the command; with this variable set it does not look for
  // the program in the current folder first, where a stranger's database
  // may have brought a more.com of its own.
  _putenv("NoDefaultCurrentDirectoryInExePath=1");
  return _popen(command, "w");
#else
  return popen(command, "w");
#endif
}
}  // namespace

FILE *openpager(int lines)
{
  if (!consoleisterminal())
    return stdout;
  if (consolerows() >= lines)
    return stdout;
  fflush(stdout);
  FILE *pipe = openpipe(startup.pager);
  if (!pipe) {
    fprintf(errorout(), "%s: can't run pager '%s--'", nameforerrors(),
            startup.pager);
    fprintf(stderr, "%s\n", strerror(errno));
    return stdout;
  }
  // The child has its own actions by now. A hang-up or termination while
  // the pager runs is held until the pager has ended (closepager): the
  // pager is never left without its parent, and the handler then runs
  // where it may save the history.
  savedintaction = signal(SIGINT, SIG_IGN);
#ifndef _WIN32
  savedpipeaction = signal(SIGPIPE, SIG_IGN);
  savedquitaction = signal(SIGQUIT, SIG_IGN);
#endif
  holdsignals();
  return pipe;
}

void closepager(FILE *stream)
{
  if (!stream || stream == stdout)
    return;
#ifdef _WIN32
  _pclose(stream);
#else
  pclose(stream);
  signal(SIGPIPE, savedpipeaction);
  signal(SIGQUIT, savedquitaction);
#endif
  signal(SIGINT, savedintaction);
  releasesignals();
}

void appendwindowsargument(std::string *line, const char *arg)
{
  if (!line->empty())
    *line += ' ';
  *line += '"';
  size_t backslashes = 0;
  for (const char *s = arg;; s++) {
    if (*s == '\\') {
      backslashes++;
      continue;
    }
    if (*s == '"' || *s == 0) {
      // Before a quote, each backslash is written twice and the quote
      // once more escaped; before the closing quote, only doubled.
      line->append(backslashes * 2, '\\');
      if (*s == 0)
        break;
      *line += "\\\"";
    } else {
      line->append(backslashes, '\\');
      *line += *s;
    }
    backslashes = 0;
  }
  *line += '"';
}

#ifdef _WIN32
namespace {
// The program that the pager command's first word names, with the suffixes
// a console user expects (more is more.com): a name with a suffix as it
// is, else the name with ".com" or ".exe", searched in the system folders,
// then PATH. Not in the current folder, where a stranger's database may
// have brought a more.com of its own; a name with a folder is taken as it
// stands. Batch files are never taken: the command interpreter would read
// the file name. Empty when nothing is found.
std::string findpagerprogram(const std::string &name)
{
  char system[MAX_PATH], windows[MAX_PATH];
  std::string folders;
  UINT n = GetSystemDirectoryA(system, MAX_PATH);
  if (n > 0 && n < MAX_PATH)
    folders = std::string(system) + ";";
  n = GetWindowsDirectoryA(windows, MAX_PATH);
  if (n > 0 && n < MAX_PATH)
    folders += std::string(windows) + ";";
  if (const char *path = getenv("PATH"))
    folders += path;
  char found[MAX_PATH];
  const char *dot = strrchr(name.c_str(), '.');
  const char *sep = strpbrk(dot ? dot : "", "/\\");
  bool hassuffix = dot && !sep;
  static const char *const suffixes[] = {".com", ".exe"};
  for (const char *suffix : suffixes) {
    if (hassuffix && _stricmp(dot, suffix) != 0)
      continue;
    DWORD length =
        SearchPathA(folders.c_str(), name.c_str(), hassuffix ? nullptr : suffix,
                    MAX_PATH, found, nullptr);
    if (length > 0 && length < MAX_PATH)
      return found;
  }
  return std::string();
}

// The pager command split into its program name and the rest of its
// command line, as CreateProcess splits a line: a first word in double
// quotes may hold blanks.
void splitpagercommand(const char *command, std::string *program,
                       std::string *rest)
{
  const char *s = command;
  while (*s == ' ' || *s == '\t')
    s++;
  const char *start = s;
  if (*s == '"') {
    start = ++s;
    while (*s && *s != '"')
      s++;
    program->assign(start, s);
    if (*s)
      s++;
  } else {
    while (*s && *s != ' ' && *s != '\t')
      s++;
    program->assign(start, s);
  }
  rest->assign(s);
}
}  // namespace

int runpager(int line, const char *file)
{
  std::string program, options;
  splitpagercommand(startup.pager ? startup.pager : "", &program, &options);
  if (program.empty())
    return -1;
  std::string path = findpagerprogram(program);
  if (path.empty())
    return -1;
  // The child sees its own program as the first argument, then the pager's
  // options exactly as the user wrote them, then the two quoted arguments.
  std::string commandline;
  appendwindowsargument(&commandline, path.c_str());
  commandline += options;
  appendwindowsargument(&commandline, ("+" + std::to_string(line)).c_str());
  appendwindowsargument(&commandline, optionproof(file).c_str());
  std::vector<char> writable(commandline.begin(), commandline.end());
  writable.push_back(0);

  fflush(stdout);
  fflush(stderr);
  void (*oldint)(int) = signal(SIGINT, SIG_IGN);
  // A termination or Ctrl+Break meanwhile waits for the pager to end (see
  // openpager).
  signalhold hold;
  STARTUPINFOA info = {};
  info.cb = sizeof info;
  PROCESS_INFORMATION child = {};
  int result = -1;
  if (CreateProcessA(path.c_str(), writable.data(), nullptr, nullptr, TRUE, 0,
                     nullptr, nullptr, &info, &child)) {
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD status = 1;
    if (GetExitCodeProcess(child.hProcess, &status) && status == 0)
      result = 0;
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
  }
  signal(SIGINT, oldint);
  return result;  // the hold ends here, after the interrupt's action is back
}
#else
namespace {
// The words of the pager command, split at blanks and tabs. No shell sees
// the command, so quotes and other shell characters are ordinary bytes.
std::vector<std::string> pagerwords()
{
  std::vector<std::string> words;
  std::string word;
  for (const char *s = startup.pager ? startup.pager : "";; s++) {
    if (*s == ' ' || *s == '\t' || !*s) {
      if (!word.empty())
        words.push_back(word);
      word.clear();
      if (!*s)
        break;
    } else {
      word += *s;
    }
  }
  return words;
}
}  // namespace

int runpager(int line, const char *file)
{
  std::vector<std::string> words = pagerwords();
  if (words.empty())
    return -1;
  std::string lineword = "+";
  lineword += std::to_string(line);
  std::string name = optionproof(file);
  std::vector<char *> argv;
  for (std::string &w : words)
    argv.push_back(w.data());
  argv.push_back(lineword.data());
  argv.push_back(name.data());
  argv.push_back(nullptr);

  // Waits the way system() would: interrupt and quit ignored meanwhile,
  // the child getting them back.
  struct sigaction ignore = {}, oldint, oldquit;
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &oldint);
  sigaction(SIGQUIT, &ignore, &oldquit);
  fflush(stdout);
  fflush(stderr);
  int result = -1;
  // A hang-up or termination meanwhile waits for the pager to end (see
  // openpager).
  signalhold hold;
  pid_t pid = fork();
  if (pid == 0) {
    sigaction(SIGINT, &oldint, nullptr);  // a handler becomes the default
    sigaction(SIGQUIT, &oldquit, nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  if (pid > 0) {
    int status;
    pid_t r;
    while ((r = waitpid(pid, &status, 0)) < 0 && errno == EINTR)
      ;
    if (r == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0)
      result = 0;
  }
  sigaction(SIGINT, &oldint, nullptr);
  sigaction(SIGQUIT, &oldquit, nullptr);
  return result;  // the hold ends here, after the actions are back
}
#endif

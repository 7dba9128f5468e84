/* The Wine suite's launcher: runs a Windows program with the environment
 * and console a case asks for, which Wine alone cannot give (it hands a
 * program no HOME or PATH of the caller's, and sets USERPROFILE, HOMEDRIVE
 * and HOMEPATH to its own profile; a program started without a console has
 * no code page).
 *
 *   launch.exe [NAME=VALUE | -u NAME | -cp INPUT,OUTPUT | -in FILE | -ctrlc MS
 *               | -conout]... -- PROGRAM ARG...
 *
 * NAME=VALUE sets a variable, -u NAME removes one. -cp sets the code pages
 * of the console that Wine gives the launcher when its standard input is a
 * terminal; the program shares that console. -in FILE is then the
 * program's standard input (standard output and error stay the
 * launcher's). -ctrlc MS feeds the program that input through a pipe that
 * stays open, waits MS milliseconds and presses Ctrl+C on the console (the
 * launcher itself ignores it). -conout makes the console the program's
 * standard output. Everything is handled as wide text, so no argument passes
 * through a code page; the program's arguments are quoted so that its C
 * runtime splits them back unchanged. The exit status is the program's. */
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>
#include <windows.h>

/* Appends a blank and arg, quoted for the C runtime's splitting. */
static void appendquoted(wchar_t **line, size_t *length, size_t *capacity, const wchar_t *arg)
{
  size_t need = *length + 2 * wcslen(arg) + 4;
  if (need > *capacity) {
    *capacity = need * 2;
    *line = realloc(*line, *capacity * sizeof **line);
    if (!*line)
      exit(125);
  }
  wchar_t *out = *line + *length;
  if (*length)
    *out++ = L' ';
  *out++ = L'"';
  size_t backslashes = 0;
  for (const wchar_t *s = arg;; s++) {
    if (*s == L'\\') {
      backslashes++;
      continue;
    }
    if (*s == L'"' || !*s) {
      for (size_t i = 0; i < 2 * backslashes; i++)
        *out++ = L'\\';
      if (!*s)
        break;
      *out++ = L'\\';
      *out++ = L'"';
    } else {
      for (size_t i = 0; i < backslashes; i++)
        *out++ = L'\\';
      *out++ = *s;
    }
    backslashes = 0;
  }
  *out++ = L'"';
  *out = 0;
  *length = out - *line;
}

int wmain(int argc, wchar_t **argv);

/* The launcher outlives a Ctrl+C that it sends to its console. */
static BOOL WINAPI ignorecontrol(DWORD event)
{
  (void)event;
  return TRUE;
}

int wmain(int argc, wchar_t **argv)
{
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  int ctrlc = -1; /* milliseconds before Ctrl+C, or -1 */
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  int i = 1;
  for (; i < argc && wcscmp(argv[i], L"--") != 0; i++) {
    if (wcscmp(argv[i], L"-u") == 0 && i + 1 < argc) {
      SetEnvironmentVariableW(argv[++i], NULL);
    } else if (wcscmp(argv[i], L"-cp") == 0 && i + 1 < argc) {
      unsigned in = 0, out = 0;
      if (swscanf(argv[++i], L"%u,%u", &in, &out) != 2) {
        fprintf(stderr, "launch: -cp INPUT,OUTPUT\n");
        return 125;
      }
      if (!SetConsoleCP(in) || !SetConsoleOutputCP(out)) {
        fprintf(stderr, "launch: cannot set the console code pages %u,%u\n", in, out);
        return 125;
      }
    } else if (wcscmp(argv[i], L"-conout") == 0) {
      SECURITY_ATTRIBUTES inherit = {sizeof inherit, NULL, TRUE};
      output = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, &inherit,
                           OPEN_EXISTING, 0, NULL);
      if (output == INVALID_HANDLE_VALUE) {
        fprintf(stderr, "launch: no console to write to (error %lu)\n", GetLastError());
        return 125;
      }
    } else if (wcscmp(argv[i], L"-ctrlc") == 0 && i + 1 < argc) {
      ctrlc = _wtoi(argv[++i]);
    } else if (wcscmp(argv[i], L"-in") == 0 && i + 1 < argc) {
      SECURITY_ATTRIBUTES inherit = {sizeof inherit, NULL, TRUE};
      input = CreateFileW(argv[++i], GENERIC_READ, FILE_SHARE_READ, &inherit, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, NULL);
      if (input == INVALID_HANDLE_VALUE) {
        fprintf(stderr, "launch: cannot open %ls (error %lu)\n", argv[i], GetLastError());
        return 125;
      }
    } else {
      wchar_t *eq = wcschr(argv[i], L'=');
      if (!eq || eq == argv[i]) {
        fprintf(stderr, "launch: not NAME=VALUE: %ls\n", argv[i]);
        return 125;
      }
      *eq = 0;
      SetEnvironmentVariableW(argv[i], eq + 1);
    }
  }
  if (i + 1 >= argc) {
    fprintf(stderr, "launch: no program after --\n");
    return 125;
  }
  wchar_t *line = NULL;
  size_t length = 0, capacity = 0;
  for (int j = i + 1; j < argc; j++)
    appendquoted(&line, &length, &capacity, argv[j]);

  HANDLE feed = NULL; /* the write end of the program's input, for -ctrlc */
  if (ctrlc >= 0) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, NULL, TRUE};
    HANDLE readend;
    if (!CreatePipe(&readend, &feed, &inherit, 0)) {
      fprintf(stderr, "launch: no pipe (error %lu)\n", GetLastError());
      return 125;
    }
    SetHandleInformation(feed, HANDLE_FLAG_INHERIT, 0);
    char buffer[65536];
    DWORD n, written;
    while (ReadFile(input, buffer, sizeof buffer, &n, NULL) && n > 0)
      WriteFile(feed, buffer, n, &written, NULL);
    input = readend;
    SetConsoleCtrlHandler(ignorecontrol, TRUE);
  }

  STARTUPINFOW startup;
  memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION child;
  /* Wine under a heavy parallel load now and then fails a start with an
   * internal error (1359); a missing program fails at once. */
  for (int attempt = 1;; attempt++) {
    if (CreateProcessW(argv[i + 1], line, NULL, NULL, TRUE, 0, NULL, NULL, &startup, &child))
      break;
    DWORD error = GetLastError();
    if (attempt == 10 || error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      fprintf(stderr, "launch: cannot start %ls (error %lu)\n", argv[i + 1], error);
      return 125;
    }
    Sleep(50 * attempt);
  }
  if (ctrlc >= 0) {
    if (WaitForSingleObject(child.hProcess, ctrlc) == WAIT_TIMEOUT)
      GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
  }
  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD status = 125;
  GetExitCodeProcess(child.hProcess, &status);
  return (int)status;
}

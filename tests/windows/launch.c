/* The Wine suite's launcher: runs a Windows program with the environment
 * and console a case asks for, which Wine alone cannot give (it hands a
 * program no HOME or PATH of the caller's, and sets USERPROFILE, HOMEDRIVE
 * and HOMEPATH to its own profile; a program started without a console has
 * no code page).
 *
 *   launch.exe [NAME=VALUE | -u NAME | -cp INPUT,OUTPUT]... -- PROGRAM ARG...
 *
 * NAME=VALUE sets a variable, -u NAME removes one, -cp gives the program a
 * console of its own with those input and output code pages (its standard
 * streams stay the launcher's). The program's arguments are quoted so that
 * its C runtime splits them back unchanged; the exit status is the
 * program's. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

/* Appends a blank and arg, quoted for the C runtime's splitting. */
static void appendquoted(char **line, size_t *length, size_t *capacity, const char *arg)
{
  size_t need = *length + 2 * strlen(arg) + 4;
  if (need > *capacity) {
    *capacity = need * 2;
    *line = realloc(*line, *capacity);
    if (!*line)
      exit(125);
  }
  char *out = *line + *length;
  if (*length)
    *out++ = ' ';
  *out++ = '"';
  size_t backslashes = 0;
  for (const char *s = arg;; s++) {
    if (*s == '\\') {
      backslashes++;
      continue;
    }
    if (*s == '"' || !*s) {
      for (size_t i = 0; i < 2 * backslashes; i++)
        *out++ = '\\';
      if (!*s)
        break;
      *out++ = '\\';
      *out++ = '"';
    } else {
      for (size_t i = 0; i < backslashes; i++)
        *out++ = '\\';
      *out++ = *s;
    }
    backslashes = 0;
  }
  *out++ = '"';
  *out = 0;
  *length = out - *line;
}

int main(int argc, char **argv)
{
  int i = 1;
  for (; i < argc && strcmp(argv[i], "--") != 0; i++) {
    if (strcmp(argv[i], "-u") == 0 && i + 1 < argc) {
      SetEnvironmentVariableA(argv[++i], NULL);
    } else if (strcmp(argv[i], "-cp") == 0 && i + 1 < argc) {
      unsigned in = 0, out = 0;
      if (sscanf(argv[++i], "%u,%u", &in, &out) != 2) {
        fprintf(stderr, "launch: -cp INPUT,OUTPUT\n");
        return 125;
      }
      FreeConsole();
      if (!AllocConsole() || !SetConsoleCP(in) || !SetConsoleOutputCP(out)) {
        fprintf(stderr, "launch: cannot set the console code pages %u,%u\n", in, out);
        return 125;
      }
    } else {
      char *eq = strchr(argv[i], '=');
      if (!eq || eq == argv[i]) {
        fprintf(stderr, "launch: not NAME=VALUE: %s\n", argv[i]);
        return 125;
      }
      *eq = 0;
      SetEnvironmentVariableA(argv[i], eq + 1);
    }
  }
  if (i + 1 >= argc) {
    fprintf(stderr, "launch: no program after --\n");
    return 125;
  }
  char *line = NULL;
  size_t length = 0, capacity = 0;
  for (int j = i + 1; j < argc; j++)
    appendquoted(&line, &length, &capacity, argv[j]);

  STARTUPINFOA startup;
  memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION child;
  if (!CreateProcessA(argv[i + 1], line, NULL, NULL, TRUE, 0, NULL, NULL, &startup, &child)) {
    fprintf(stderr, "launch: cannot start %s (error %lu)\n", argv[i + 1], GetLastError());
    return 125;
  }
  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD status = 125;
  GetExitCodeProcess(child.hProcess, &status);
  return (int)status;
}

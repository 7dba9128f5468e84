// The definitions file reader: logical lines, directives with their blocks,
// includes, and the dispatch of definition lines to the creation operations
// of tables.cpp and functions.cpp. Owns the list of file name copies that
// entries point to and the variables the files set. Writes promptstart;
// reads settings, utf8active, localename and the environment; never
// evaluates a definition and never changes the process environment.
#include "database/readunits.h"

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "database/linesource.h"
#include "database/tables.h"
#include "platform/files.h"
#include "support/state.h"
#include "support/status.h"
#include "support/support.h"

namespace {
enum { maxincludedepth = 5 };  // files of depth 0..5 may include others
// Files one start-up file may pull in through includes, however nested. A
// file that includes itself k times per line would otherwise be read k^6
// times (an hour's work for k = 10); no real database comes near this.
enum { maxincludedfiles = 100 };
int includedfiles;  // includes followed since the current depth-0 read began

// Faulty lines of one file reported one by one; the rest are counted and
// the count given at the end of the file. A binary file, or one of a
// million faulty lines, would otherwise bury the terminal (and take
// minutes writing it).
enum { maxshownfaults = 100 };

// The variables that the set directive and the derar option define. They
// belong to the database: the var and varnot directives see them before
// the environment, but they never reach the process environment, so a
// definitions file cannot hand LD_PRELOAD or LESSOPEN to the pager, nor
// redirect a file the program writes through GORVA_HISTORY. A handful at
// most; looked up by a linear search.
std::vector<std::pair<std::string, std::string>> variables;  // name, value

// Every file name copy handed to entries, kept on one list so that the
// copies stay reachable for the whole run (entries share them and are
// never freed, and a file may define nothing).
struct filenamecopy {
  filenamecopy *next;
  char *name;
};
filenamecopy *filenames;  // newest first; grows by one per file opened

char *keepfilename(const char *path)
{
  filenamecopy *c =
      static_cast<filenamecopy *>(allocmem(sizeof *c, "(readunits)"));
  c->name = dupstr(path, "(readunits)");
  c->next = filenames;
  filenames = c;
  return c->name;
}

// fgets, except that a NUL byte read from the file is stored as a blank so
// that the text's length is the count of bytes read (a file of arbitrary
// bytes then cannot make a line look cut short), and that a CR LF line end
// reads as LF, so files written on Windows join and count lines alike.
char *readphysicalline(char *buf, int size, FILE *file)
{
  if (size < 2)
    return nullptr;
  // fgets itself, which scans the stream's buffer many times faster than a
  // loop of getc. The buffer is first filled with a nonzero byte, so that
  // the terminator fgets writes, the last zero byte, tells how many bytes
  // were read even when the line holds NUL bytes.
  // Nothing read leaves the text there as it was (callers read on at the
  // terminator of what they have).
  char first = buf[0];
  memset(buf, 1, static_cast<size_t>(size));
  if (!fgets(buf, size, file)) {
    buf[0] = first;
    return nullptr;
  }
  size_t n = strlen(buf);
  // Without NUL bytes the text ends in a line end, fills the buffer, or
  // ends at the end of the file; only in the last case can a NUL byte hide.
  if (n == 0 || (buf[n - 1] != '\n' && n < static_cast<size_t>(size - 1))) {
    n = static_cast<size_t>(size - 1);
    while (buf[n] != '\0')
      n--;
    for (size_t i = 0; i < n; i++)
      if (buf[i] == '\0')
        buf[i] = ' ';
  }
  if (n >= 2 && buf[n - 1] == '\n' && buf[n - 2] == '\r') {
    buf[n - 2] = '\n';
    buf[n - 1] = '\0';
  } else if (buf[n - 1] == '\r' && n == static_cast<size_t>(size - 1)) {
    // The buffer filled right after a CR: a LF next still makes one line end.
    int next = getc(file);
    if (next == '\n')
      buf[n - 1] = '\n';
    else if (next != EOF)
      ungetc(next, file);
  }
  return buf;
}

// The bytes at the start of s[0..n) that are printable ASCII other than
// '#': the bytes a definition line is mostly made of, which the reader's
// pass over each line need not look at one by one. s[n..n+overread) must
// be readable (their values do not matter).
size_t plainrun(const char *s, size_t n)
{
  size_t i = 0;
#if defined(__SSE2__)
  static_assert(overread >= 16, "one vector past the text");
  const __m128i space = _mm_set1_epi8(0x20);
  const __m128i del = _mm_set1_epi8(0x7F);
  const __m128i hash = _mm_set1_epi8('#');
  for (; i < n; i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
    // Signed comparison: bytes of 0x80 and up are below the space too.
    __m128i odd = _mm_or_si128(
        _mm_cmplt_epi8(v, space),
        _mm_or_si128(_mm_cmpeq_epi8(v, del), _mm_cmpeq_epi8(v, hash)));
    if (int mask = _mm_movemask_epi8(odd)) {
      size_t at =
          i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
      return at < n ? at : n;
    }
  }
  return n;
#else
  for (; i < n; i++) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 || c >= 0x7F || c == '#')
      break;
  }
  return i;
#endif
}

// The first byte at or after s that is not a space; s lies in a line of a
// line source, which may be read up to overread bytes past its end. The
// blanks that align definitions in columns are most of a line's bytes.
char *skipspaces(char *s)
{
#if defined(__SSE2__)
  const __m128i space = _mm_set1_epi8(' ');
  for (;; s += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
    unsigned others =
        ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, space))) &
        0xFFFFu;
    if (others)  // the terminator at the latest
      return s + __builtin_ctz(others);
  }
#else
  while (*s == ' ')
    s++;
  return s;
#endif
}

// The first blank or terminator at or after s, which lies in a line of a
// line source (see skipspaces).
char *wordend(char *s)
{
#if defined(__SSE2__)
  const __m128i space = _mm_set1_epi8(' ');
  const __m128i zero = _mm_setzero_si128();
  for (;; s += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
    unsigned ends = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(v, space), _mm_cmpeq_epi8(v, zero))));
    if (ends)
      return s + __builtin_ctz(ends);
  }
#else
  while (*s && *s != ' ')
    s++;
  return s;
#endif
}

// wordend, and whether the word holds '[' (bit 1 of *found) and whether
// it holds '(' (bit 2): what tells a table or a function from a unit, in
// the same scan.
char *nameend(char *s, unsigned *found)
{
  *found = 0;
#if defined(__SSE2__)
  const __m128i space = _mm_set1_epi8(' ');
  const __m128i zero = _mm_setzero_si128();
  const __m128i square = _mm_set1_epi8('[');
  const __m128i round = _mm_set1_epi8('(');
  for (;; s += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
    unsigned ends = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(v, space), _mm_cmpeq_epi8(v, zero))));
    // The bytes before the first end, or all 16.
    unsigned inside = ends ? (ends & (0u - ends)) - 1 : 0xFFFFu;
    if (static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, square))) &
        inside)
      *found |= 1;
    if (static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, round))) &
        inside)
      *found |= 2;
    if (ends)
      return s + __builtin_ctz(ends);
  }
#else
  for (; *s && *s != ' '; s++)
    *found |= *s == '[' ? 1 : *s == '(' ? 2 : 0;
  return s;
#endif
}

// One blank-delimited word of a line (blanks are spaces: control
// characters have become spaces before words are taken).
struct word {
  char *start;    // first byte, or null when there is no word
  size_t length;  // bytes of the word
  char *rest;     // after the single blank ending the word, or null when
                  // nothing follows it
};

// The next word of s (null: none); with brackets, also what nameend
// finds in it.
word nextword(char *s, unsigned *brackets = nullptr)
{
  word w{nullptr, 0, nullptr};
  if (!s)
    return w;
  while (*s == ' ')  // seldom more than one
    s++;
  if (!*s)
    return w;
  w.start = s;
  w.length =
      static_cast<size_t>((brackets ? nameend(s, brackets) : wordend(s)) - s);
  char *after = s + w.length;
  if (*after == ' ' && after[1])
    w.rest = after + 1;
  return w;
}

// The word as a terminated text; cuts the blank after it, which is never
// part of the rest.
char *terminate(const word &w)
{
  w.start[w.length] = '\0';
  return w.start;
}

bool wordis(const word &w, const char *text)
{
  return strlen(text) == w.length && strncmp(w.start, text, w.length) == 0;
}

// True when value equals one of the blank-separated words of list.
bool inlist(const char *value, char *list)
{
  size_t len = strlen(value);
  for (word w = nextword(list); w.start; w = nextword(w.rest))
    if (w.length == len && strncmp(w.start, value, len) == 0)
      return true;
  return false;
}

// The state of one file being read; an included file gets its own, so
// blocks never span files.
struct reader {
  linesource *lines;  // the file's lines
  const char *path;   // as opened
  char *filename;     // the copy that entries point to
  FILE *errfile;      // null: silent
  int faults = 0;     // faulty lines so far
  int hidden = 0;     // of those, the ones past maxshownfaults, unshown
  int depth;          // 0 for a file named at start-up
  int *unitcount;     // the caller's counters (each may be null)
  int *prefixcount;
  int *funccount;
  int line = 0;         // physical lines read so far
  bool errors = false;  // a faulty line was seen
  int units = 0;        // entries created from this file
  int prefixes = 0;
  int functions = 0;     // functions and tables
  bool invar = false;    // a var or varnot block is open
  bool varskip = false;  // its condition is false
  bool inlocale = false;
  bool localeskip = false;  // the open locale block names another locale
  bool inutf8 = false;
  unitorigin origin;  // &units, filename and errors_to(), for newplainunit

  bool skipping() const
  {
    return (inutf8 && !startup.utf8active) || localeskip || varskip;
  }

  // Marks the file faulty and prints "<program>: " and the message, or
  // only counts it past maxshownfaults faulty lines.
  void fault(const char *format, ...) __attribute__((format(printf, 2, 3)));
  // The stream for the messages of the creation operations: errfile, or
  // null once maxshownfaults lines have been reported.
  FILE *errors_to() const
  {
    return faults < maxshownfaults ? errfile : nullptr;
  }
  // Counts a faulty line that a creation operation reported (or, past the
  // limit, would have).
  void failed()
  {
    errors = true;
    if (++faults > maxshownfaults)
      hidden++;
    origin.errfile = errors_to();
  }
  void lineerror() { fault("error in derar file '%s' line %d\n", path, line); }
};

void reader::fault(const char *format, ...)
{
  bool shown = errors_to() != nullptr;
  failed();
  if (!shown)
    return;
  va_list args;
  va_start(args, format);
  vfileerror(errfile, format, args);
  va_end(args);
}

void addcount(int *total, int n)
{
  if (total)
    *total += n;
}

// var and varnot; isvar is false for varnot.
void vardirective(reader &r, char *rest, bool isvar)
{
  word name = nextword(rest);
  if (!name.start) {
    r.fault("no variable name specified on line %d of '%s'\n", r.line, r.path);
    return;
  }
  // A rest of blanks only names no value either.
  if (!name.rest || !nextword(name.rest).start) {
    r.fault("no value specified on line %d of '%s'\n", r.line, r.path);
    return;
  }
  if (r.invar) {
    r.fault("nested var statements not allowed, line %d of '%s'\n", r.line,
            r.path);
    return;
  }
  r.invar = true;
  char *values = name.rest;
  const char *variable = terminate(name);
  const char *value = getenvvalue(variable);
  if (!value) {
    r.fault("environment variable %s not set at line %d of '%s'\n", variable,
            r.line, r.path);
    r.varskip = true;
    return;
  }
  bool found = inlist(value, values);
  r.varskip = isvar ? !found : found;
}

// The seven block directives, obeyed even inside a skipped block. Returns
// false when the word is not one of them.
bool blockdirective(reader &r, const word &w)
{
  if (wordis(w, "var") || wordis(w, "varnot")) {
    vardirective(r, w.rest, wordis(w, "var"));
  } else if (wordis(w, "endvar")) {
    if (!r.invar)
      r.fault("unmatched !endvar on line %d of '%s'\n", r.line, r.path);
    r.invar = false;
    r.varskip = false;
  } else if (wordis(w, "locale")) {
    word name = nextword(w.rest);
    if (!name.start) {
      r.fault("no locale specified on line %d of '%s'\n", r.line, r.path);
    } else if (r.inlocale) {
      r.fault("nested locales not allowed, line %d of '%s'\n", r.line, r.path);
    } else {
      r.inlocale = true;
      r.localeskip = !startup.localename ||
                     strcmp(terminate(name), startup.localename) != 0;
    }
  } else if (wordis(w, "endlocale")) {
    if (!r.inlocale)
      r.fault("unmatched !endlocale on line %d of '%s'\n", r.line, r.path);
    r.inlocale = false;
    r.localeskip = false;
  } else if (wordis(w, "utf8")) {
    if (r.inutf8)
      r.fault("nested utf8 not allowed, line %d of '%s'\n", r.line, r.path);
    r.inutf8 = true;
  } else if (wordis(w, "endutf8")) {
    if (!r.inutf8)
      r.fault("unmatched !endutf8 on line %d of '%s'\n", r.line, r.path);
    r.inutf8 = false;
  } else {
    return false;
  }
  return true;
}

int readfile(const char *path, FILE *errfile, int *unitcount, int *prefixcount,
             int *funccount, int depth, int allowpipe, linesource *lender);

// The include directive. Returns status_memory when the included file ran
// out of memory for a table, otherwise status_ok (faults mark the reader).
int includedirective(reader &r, const word &w)
{
  if (r.depth > maxincludedepth) {
    r.fault("max include depth of %d exceeded in file '%s' line %d\n",
            maxincludedepth, r.path, r.line);
    return status_ok;
  }
  word name = nextword(w.rest);
  if (!name.start) {
    r.fault("missing include filename on line %d of '%s'\n", r.line, r.path);
    return status_ok;
  }
  if (++includedfiles > maxincludedfiles) {
    r.fault(
        "more than %d included files; include skipped in file '%s' line %d\n",
        maxincludedfiles, r.path, r.line);
    return status_ok;
  }
  const char *file = terminate(name);
  // An absolute name (after an optional drive prefix) stands alone; any
  // other is relative to the directory of the including file.
  size_t drive =
      isalpha(static_cast<unsigned char>(file[0])) && file[1] == ':' ? 2 : 0;
  size_t dirlength = 0;
  if (file[drive] != '/' && file[drive] != '\\')
    for (size_t i = 0; r.path[i]; i++)
      if (r.path[i] == '/' || r.path[i] == '\\')
        dirlength = i + 1;
  size_t filelength = strlen(file);
  char *built =
      static_cast<char *>(allocmem(dirlength + filelength + 1, "(readunits)"));
  memcpy(built, r.path, dirlength);
  memcpy(built + dirlength, file, filelength + 1);

  // The included file reports its own faults, under its own limit, until
  // this file's limit is reached; its failure to open is one faulty line of
  // this file.
  FILE *err = r.errors_to();
  int st = readfile(built, err, r.unitcount, r.prefixcount, r.funccount,
                    r.depth + 1, 0, r.lines);
  free(built);
  if (st == status_memory)
    return st;
  if (st == status_cannot_open)
    r.fault("  file was included at line %d of file '%s'\n", r.line, r.path);
  else if (st != status_ok && !err)
    r.failed();  // its messages were held back with this file's: count one
  else if (st != status_ok)
    r.errors = true;
  return status_ok;
}

// A line starting with '!' (text is what follows the '!'). Returns
// status_memory when reading must stop, otherwise status_ok.
int directive(reader &r, char *text)
{
  word w = nextword(text);
  if (!w.start) {
    r.lineerror();
    return status_ok;
  }
  if (blockdirective(r, w) || r.skipping())
    return status_ok;

  if (wordis(w, "prompt")) {
    free(startup.promptstart);
    startup.promptstart = w.rest ? dupstr(w.rest, "(readunits)") : nullptr;
  } else if (wordis(w, "message")) {
    if (!settings.quiet) {
      if (w.rest)
        teeputs(w.rest);
      teeputchar('\n');
    }
  } else if (wordis(w, "set")) {
    word name = nextword(w.rest);
    word value = nextword(name.rest);
    if (!name.start) {
      r.fault("no variable name specified on line %d of '%s'\n", r.line,
              r.path);
    } else if (!value.start) {
      r.fault("no value specified on line %d of '%s'\n", r.line, r.path);
    } else {
      terminate(value);
      const char *variable = terminate(name);
      // NAME=VALUE with '=' in the name would set another variable.
      if (strchr(variable, '='))
        r.lineerror();
      else if (setenvvalue(variable, value.start, 0) != 0)
        r.lineerror();
    }
  } else if (wordis(w, "unitlist")) {
    word name = nextword(w.rest);
    char *definition = name.start ? name.rest : nullptr;
    if (definition)
      stripblanks(definition);
    if (!definition || !*definition) {
      r.lineerror();
    } else if (newalias(terminate(name), definition, r.line, r.filename,
                        r.errors_to()) != status_ok) {
      r.failed();
    }
  } else if (wordis(w, "include")) {
    return includedirective(r, w);
  } else {
    r.lineerror();
  }
  return status_ok;
}

// A definition line. Returns status_memory when reading must stop.
// The definition line's text ends at end.
int definitionline(reader &r, char *text, char *end)
{
  if (r.skipping())
    return status_ok;
  unsigned found = 0;
  word w = nextword(text, &found);
  if (!w.start)
    return status_ok;
  char *definition = w.rest;
  char *name = terminate(w);
  if (definition) {
    // stripblanks, knowing where the text ends and moving nothing.
    definition = skipspaces(definition);
    while (end > definition && end[-1] == ' ')
      end--;
    *end = '\0';
  }
  int redefine = 0;
  if (*name == '+') {
    name++;
    redefine = 1;
    if (!*name) {
      r.fault(
          "expecting name of unit to redefine after '+' at line %d of "
          "'%s'\n",
          r.line, r.path);
      return status_ok;
    }
  }
  if (strcmp(name, "-") == 0) {
    r.fault("expecting prefix name before '-' at line %d of '%s'\n", r.line,
            r.path);
    return status_ok;
  }
  if (!definition || !*definition) {
    r.fault("unit '%s' lacks a definition at line %d of '%s'\n", name, r.line,
            r.path);
    return status_ok;
  }

  int st;
  size_t namelength = w.length - static_cast<size_t>(redefine);
  bool bracket = found & 1;
  bool parenthesis = !bracket && (found & 2);
  if (name[namelength - 1] == '-') {
    st = newprefix(name, definition, &r.prefixes, r.line, r.filename,
                   r.errors_to(), redefine);
  } else if (bracket) {
    st = newtable(name, definition, &r.functions, r.line, r.filename,
                  r.errors_to(), redefine);
    if (st == status_memory)
      return st;
  } else if (parenthesis) {
    st = newfunction(name, definition, &r.functions, r.line, r.filename,
                     r.errors_to(), redefine);
  } else {
    st = newunit(name, namelength, definition,
                 static_cast<size_t>(end - definition), &r.units, r.line,
                 r.filename, r.errors_to(), redefine, 0);
  }
  if (st != status_ok)
    r.failed();
  return status_ok;
}

#if defined(__SSE2__)
// The bytes of s[0..16) that send a name to definitionline: those a unit
// name may not hold ("~;+-*/|^)"), '[' and '(' (a table or a function),
// and with them ',' and '.' (which share the range of '(' to '/'); bit i
// for s[i]. Bytes of 0x80 and up are never among them.
unsigned specialinname(const char *s)
{
  __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
  // '(' to '/' : v + 0x58 wraps to -128 ... -121.
  __m128i range =
      _mm_cmplt_epi8(_mm_add_epi8(v, _mm_set1_epi8(0x58)), _mm_set1_epi8(-120));
  // '|' and '~' (and '}', which the checks would pass, but it is rare).
  __m128i bars =
      _mm_cmpeq_epi8(_mm_or_si128(v, _mm_set1_epi8(2)), _mm_set1_epi8('~'));
  __m128i others =
      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(';')),
                   _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('[')),
                                _mm_cmpeq_epi8(v, _mm_set1_epi8('^'))));
  return static_cast<unsigned>(
      _mm_movemask_epi8(_mm_or_si128(range, _mm_or_si128(bars, others))));
}
#endif

// A line without control characters up to text[n], its terminator, and
// with readable overread bytes past it: a plain line of
// linesource::takeplain, or any other once the reader's pass has blanked
// and cut it (bytes of 0x80 and up are then ordinary bytes). Returns as
// definitionline(r, text, text + n) does. Nearly every such line is a unit
// name of at most 16 bytes without '+', '-', brackets or the bytes the
// name checks refuse, and a definition, in under 64 bytes: one look at the
// line's blanks finds the name, the definition and its end, with no pass
// byte by byte; every other line goes to definitionline.
// skipping is r.skipping(), which only a directive changes: the caller
// asks it once for a run of plain lines.
[[gnu::always_inline]] inline int plainline(reader &r, char *text, size_t n,
                                            bool skipping)
{
#if defined(__SSE2__)
  if (skipping)
    return status_ok;
  if (n < 64) {
    const __m128i space = _mm_set1_epi8(' ');
    uint64_t spaces = 0;
    for (size_t i = 0; i < n; i += 16) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + i));
      spaces |= static_cast<uint64_t>(static_cast<unsigned>(
                    _mm_movemask_epi8(_mm_cmpeq_epi8(v, space))))
                << i;
    }
    uint64_t inside = (uint64_t{1} << n) - 1;
    spaces &= inside;
    uint64_t words = ~spaces & inside;  // bit i: text[i] is not a blank
    if (!words)
      return status_ok;  // blank or a comment alone
    unsigned start = static_cast<unsigned>(__builtin_ctzll(words));
    uint64_t blanksafter = spaces & (~uint64_t{0} << start);
    if (blanksafter) {  // else a name alone: definitionline's message
      unsigned nameend = static_cast<unsigned>(__builtin_ctzll(blanksafter));
      unsigned length = nameend - start;
      // nameend < n < 64: the shift is in range.
      uint64_t definition = words & (~uint64_t{0} << (nameend + 1));
      if (length <= 16 && definition &&
          !(specialinname(text + start) & ((1u << length) - 1))) {
        unsigned from = static_cast<unsigned>(__builtin_ctzll(definition));
        unsigned to = 64 - static_cast<unsigned>(__builtin_clzll(definition));
        text[nameend] = '\0';
        text[to] = '\0';
        if (newplainunit(text + start, length, text + from, to - from, r.line,
                         r.origin) != status_ok)
          r.failed();
        return status_ok;
      }
    }
  }
#endif
  return definitionline(r, text, text + n);
}

// The replacement table: a UTF-8 sequence and the byte it becomes ('\0':
// removed).
struct replacement {
  const char *sequence;
  char by;
};

// ORDER replacements
constexpr replacement replacements[] = {
    {"\xE2\x80\x92", '-'},  // figure dash
    {"\xE2\x80\x93", '-'},  // en dash
    {"\xE2\x88\x92", '-'},  // minus sign
    {"\xC3\x97", '*'},      // multiplication sign
    {"\xE2\xA8\x89", '*'},  // n-ary times operator
    {"\xC2\xB7", '*'},      // middle dot
    {"\xE2\x8B\x85", '*'},  // dot operator
    {"\xC3\xB7", '/'},      // division sign
    {"\xE2\x88\x95", '/'},  // division slash
    {"\xE2\x81\x84", '|'},  // fraction slash: a fraction, as '|'
    {"\xC2\xA0", ' '},      // no-break space
    {"\xE1\x9A\x80", ' '},  // ogham space mark
    {"\xE2\x80\x80", ' '},  // en quad ... hair space
    {"\xE2\x80\x81", ' '},  {"\xE2\x80\x82", ' '}, {"\xE2\x80\x83", ' '},
    {"\xE2\x80\x84", ' '},  {"\xE2\x80\x85", ' '}, {"\xE2\x80\x86", ' '},
    {"\xE2\x80\x87", ' '},  {"\xE2\x80\x88", ' '}, {"\xE2\x80\x89", ' '},
    {"\xE2\x80\x8A", ' '},  {"\xE2\x80\xAF", ' '},  // narrow no-break space
    {"\xE2\x81\x9F", ' '},                          // medium mathematical space
    {"\xE3\x80\x80", ' '},                          // ideographic space
    {"\xE2\x80\x8B", '\0'},                         // zero width space
    {"\xE2\x80\x8C", '\0'},                         // zero width non-joiner
};
// ORDER replacements
static_assert(sizeof replacements / sizeof replacements[0] == 28,
              "28 replaced characters");
}  // namespace

namespace {
constexpr uint64_t pairbit(unsigned char lead, unsigned char second)
{
  return uint64_t{1} << ((lead * 7u + second) & 63);
}

// The filter bits of every sequence of the table: a line none of whose
// pairs is among them (µ, Ω, Å and the like) needs no search.
constexpr uint64_t tablepairs()
{
  uint64_t bits = 0;
  for (const replacement &r : replacements)
    bits |= pairbit(static_cast<unsigned char>(r.sequence[0]),
                    static_cast<unsigned char>(r.sequence[1]));
  return bits;
}
}  // namespace

char *readlogicalline(char *buf, int capacity, FILE *file, int *linecount)
{
  if (!readphysicalline(buf, capacity, file))
    return nullptr;
  (*linecount)++;
  size_t len = strlen(buf);
  while (len >= 2 && buf[len - 1] == '\n' && buf[len - 2] == '\\') {
    (*linecount)++;
    len -= 2;
    buf[len] = '\0';
    if (len >= static_cast<size_t>(capacity - 1))
      return buf;
    if (!readphysicalline(buf + len, capacity - static_cast<int>(len), file))
      return buf;
    len += strlen(buf + len);
  }
  if (len > 0 && buf[len - 1] == '\\') {
    if (len == static_cast<size_t>(capacity - 1)) {
      // The buffer filled right after a backslash: let the next read see it
      // together with whatever follows.
      ungetc('\\', file);
      buf[--len] = '\0';
    } else if (feof(file)) {
      // The file's last byte: a join with nothing.
      buf[--len] = '\0';
    }
  }
  return buf;
}

void replacechars(char *s)
{
  // Every sequence of the table begins with a byte of 0xC2 or more, and
  // nothing before the first such byte ever changes: most lines have none
  // and need no search at all.
  size_t n = strlen(s);
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t eight;
    memcpy(&eight, s + i, sizeof eight);
    if (eight & 0x8080808080808080u)
      break;
  }
  while (i < n && static_cast<unsigned char>(s[i]) < 0xC2)
    i++;
  if (i == n)
    return;
  s += i;
  // The pairs of lead and second byte the text holds, as a 64-bit filter:
  // a sequence whose pair is absent cannot be there, and most lines hold
  // one or two of the table's pairs (strstr for each of 28 sequences was
  // most of the work).
  uint64_t pairs = 0;
  const unsigned char *p = reinterpret_cast<unsigned char *>(s);
  size_t left = n - i, j = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time while sixteen remain: after the first lead
  // byte a line is still mostly ASCII.
  const __m128i c1 = _mm_set1_epi8(static_cast<char>(0xC1));
  const __m128i zero = _mm_setzero_si128();
  for (; j + 16 <= left; j += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + j));
    // Signed: 0xC2 ... 0xFF are -62 ... -1.
    unsigned leads = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_and_si128(_mm_cmpgt_epi8(v, c1), _mm_cmplt_epi8(v, zero))));
    for (; leads; leads &= leads - 1) {
      size_t k = j + static_cast<size_t>(__builtin_ctz(leads));
      pairs |= pairbit(p[k], p[k + 1]);
    }
  }
#endif
  for (; j < left; j++)
    if (p[j] >= 0xC2)
      pairs |= pairbit(p[j], p[j + 1]);
  static constexpr uint64_t anypair = tablepairs();
  if (!(pairs & anypair))
    return;
  for (const replacement &r : replacements) {
    const unsigned char *seq =
        reinterpret_cast<const unsigned char *>(r.sequence);
    if (!(pairs & pairbit(seq[0], seq[1])))
      continue;
    char *found = strstr(s, r.sequence);
    if (!found)
      continue;
    size_t seqlen = strlen(r.sequence);
    char *out = found;
    char *in = found;
    while (found) {
      memmove(out, in, found - in);
      out += found - in;
      if (r.by)
        *out++ = r.by;
      in = found + seqlen;
      found = strstr(in, r.sequence);
    }
    memmove(out, in, strlen(in) + 1);
  }
}

const char *getenvvalue(const char *name)
{
  for (const auto &v : variables)
    if (v.first == name)
      return v.second.c_str();
  return getenv(name);
}

int setenvvalue(const char *name, const char *value, int overwrite)
{
  if (!overwrite && getenvvalue(name))
    return 0;
  for (auto &v : variables)
    if (v.first == name) {
      v.second = value;
      return 0;
    }
  variables.emplace_back(name, value);
  return 0;
}

void resetenvvalues() { variables.clear(); }

void resetfilenames()
{
  while (filenames) {
    filenamecopy *c = filenames;
    filenames = c->next;
    free(c->name);
    free(c);
  }
}

int readunits(const char *path, FILE *errfile, int *unitcount, int *prefixcount,
              int *funccount, int depth, int allowpipe)
{
  return readfile(path, errfile, unitcount, prefixcount, funccount, depth,
                  allowpipe, nullptr);
}

namespace {
// readunits; an included file's line source borrows the buffer of lender,
// the includer's (see linesource).
int readfile(const char *path, FILE *errfile, int *unitcount, int *prefixcount,
             int *funccount, int depth, int allowpipe, linesource *lender)
{
  if (depth == 0)
    includedfiles = 0;
  int pipe;
  int file = openreadfd(path, allowpipe, &pipe);
  if (file < 0) {
    fileerror(errfile, "Unable to read derar file '%s': %s\n", path,
              fileerrortext(errno));
    return status_cannot_open;
  }
  linesource lines(file, pipe, lender);
  if (lines.startsbinary()) {
    closefd(file);
    fileerror(errfile,
              "Unable to read derar file '%s': not a definitions file (a NUL "
              "byte in its first %d bytes)\n",
              path, static_cast<int>(binaryprobe));
    return status_cannot_open;
  }

  reader r;
  r.lines = &lines;
  r.path = path;
  r.filename = keepfilename(path);
  r.errfile = errfile;
  r.origin = {&r.units, r.filename, r.errors_to()};
  r.depth = depth;
  r.unitcount = unitcount;
  r.prefixcount = prefixcount;
  r.funccount = funccount;

  // The locale's control characters, looked up once per file instead of
  // one call of iscntrl per byte; the character-type locale does not change
  // while a file is read.
  bool control[256];
  for (int c = 0; c < 256; c++)
    control[c] = iscntrl(c) != 0;

  int st = status_ok;
  size_t len;
  for (;;) {
    // Nothing to blank, no comment left, all ASCII: straight to the line.
    bool skipping = r.skipping();
    if (!lines.takeplain(&r.line, [&](char *text, size_t n) {
          st = plainline(r, text, n, skipping);
          return st != status_memory;
        }))
      break;
    char *buf = lines.next(&r.line, &len);
    if (!buf)
      break;
    if (lines.toolong()) {
      r.fault("line too long on line %d of '%s'\n", r.line, path);
      continue;
    }
    // One pass blanks the control characters (NUL bytes and the line end
    // among them), finds the comment, and notes whether any byte is not
    // ASCII: only such a line needs the UTF-8 check and the replacements.
    // It also makes replacechars' filter of the pairs of a lead byte and
    // the byte after it: a line of symbols (µ, Ω, Å, °, π) seldom holds a
    // replaced sequence, and replacechars would pass over it to learn that.
    // The pass changes no byte of 0x80 and up, so the pairs it sees hold
    // every pair of two such bytes that replacechars would see.
    bool ascii = true;
    uint64_t pairs = 0;
    // The first and last bytes of 0x80 and up that the pass leaves as they
    // are: the UTF-8 check needs to decode only from the one to the other.
    char *firsthigh = nullptr, *lasthigh = nullptr;
    size_t i = 0;
    if (r.line == 1 && len >= 3 && memcmp(buf, "\xEF\xBB\xBF", 3) == 0)
      i = 3;
    char *text = buf + i;
    for (;;) {
      i += plainrun(buf + i, len - i);
      if (i == len)
        break;
      unsigned char c = static_cast<unsigned char>(buf[i]);
      if (c == '#') {
        buf[i] = '\0';
        len = i;
        break;
      }
      if (c >= 0x80) {
        ascii = false;
        if (c >= 0xC2)  // buf[len] is the terminator
          pairs |= pairbit(c, static_cast<unsigned char>(buf[i + 1]));
        if (!control[c]) {
          if (!firsthigh)
            firsthigh = buf + i;
          lasthigh = buf + i;
        }
      }
      if (control[c])
        buf[i] = ' ';
      i++;
    }
    char *end = buf + len;
    if (!ascii) {
      // strwidth(text) == -1, without decoding the ASCII around the bytes
      // of 0x80 and up.
      if (startup.utf8active && firsthigh &&
          !validutf8(firsthigh,
                     static_cast<size_t>(lasthigh + 1 - firsthigh))) {
        r.fault("%s on line %d of '%s'\n", invalidutf8text, r.line, path);
        continue;
      }
      static constexpr uint64_t anypair = tablepairs();
      if (pairs & anypair) {
        replacechars(text);
        end = text + strlen(text);
      }
    }
    // Blanked, cut and replaced, the line holds no control character: it
    // may be taken apart by its blanks as a plain line is.
    if (text[0] == '!')
      st = directive(r, text + 1);
    else if (plainlinesactive)
      st = plainline(r, text, static_cast<size_t>(end - text), r.skipping());
    else
      st = definitionline(r, text, end);
    if (st == status_memory)
      break;
  }
  closefd(file);
  if (r.hidden > 0 && errfile)
    fileerror(errfile, "%d more faulty lines in '%s' not shown\n", r.hidden,
              path);
  if (st == status_memory)
    return st;
  addcount(unitcount, r.units);
  addcount(prefixcount, r.prefixes);
  addcount(funccount, r.functions);
  // A read that failed partway leaves the tables without the rest of the
  // file: the file counts as unreadable, as when it cannot be opened.
  if (int error = lines.readerror()) {
    if (r.line > 0)
      fileerror(errfile, "Unable to read derar file '%s' after line %d: %s\n",
                path, r.line, fileerrortext(error));
    else
      fileerror(errfile, "Unable to read derar file '%s': %s\n", path,
                fileerrortext(error));
    return status_cannot_open;
  }
  return r.errors ? status_file_errors : status_ok;
}
}  // namespace

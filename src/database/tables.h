// The four process-wide tables of the derar database (units, prefixes,
// functions and tables, unit lists), their entries, lookups and the
// operations that create or replace entries. Owns unittable, prefixtable
// and aliaslist (tables.cpp); the table of functions and piecewise-linear
// tables is database/functions.h, included here.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>

#include "database/functions.h"

// A fault of a definitions file written to errfile: the program name, ": ",
// then the formatted text (which ends its own line). Nothing when errfile
// is null, the silent mode of the reader and of the creation operations.
void fileerror(FILE *errfile, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
void vfileerror(FILE *errfile, const char *format, va_list args);

// Ownership: entries own name and definition texts; file is shared by every
// entry of one file and never freed. Entries are never removed while the
// program runs (a redefinition reuses its entry); only resettables frees them.
// A unit, prefix or unit list is one block carved from large chunks, its
// name and first definition inside it; a later definition is a block of its
// own, freed when it is replaced. A function's entry holds its name the
// same way (database/functions.h).

// A unit's name is part of its entry's block (the first definition
// follows it there): start-up creates thousands of entries, and every byte
// of them is memory touched for the first time. Packed, so that an entry
// begins right where the one before ends: rounding each to the alignment
// of its pointers took three or four bytes a unit (2.5 of its 38 pages of
// the bundled database). Nothing takes the address of a field.
struct __attribute__((packed)) unitentry {
  char *definition;  // trimmed; "!" or "!dimensionless" for a primitive
  char *file;        // shared file name, or null for a variable
  unitentry *next;   // next in the bucket
  int line;          // line in its file; 0 for an interactive variable
  char name[];       // as written in the definition line, terminated
};

struct prefixentry {
  int length;  // bytes of name
  char *name;  // without the trailing '-'
  char *definition;
  int line;
  char *file;
  prefixentry *next;
};

struct aliasentry {
  char *name;
  char *definition;  // members separated by ';', trimmed
  aliasentry *next;  // next list in definition order
  int line;
  char *file;
};

enum { unithashsize = 101, prefixhashsize = 128 };

// Filled by readunits at start-up; unittable also by definevariable.
extern unitentry *unittable[unithashsize];        // buckets by unithash
extern prefixentry *prefixtable[prefixhashsize];  // buckets by prefixhash
extern aliasentry *aliaslist;      // head; kept in definition order
extern aliasentry *aliaslisttail;  // last link, for appending

// Raised by every operation that creates, replaces or empties an entry of
// any table, at start-up and at run time alike: whatever was worked out
// from the tables (the reduction memo) is stale once it has moved.
extern unsigned long tablegeneration;

// The reserved built-in function names and the command words, in order.
extern const char *const reservedfunctions[];  // null-terminated
extern const char *const commandwords[];       // null-terminated

unsigned unithash(const char *name);  // bucket 0..100
int prefixhash(const char *name);     // first byte & 0x7F

unitentry *findunit(const char *name);
prefixentry *findprefix(const char *text);  // longest matching prefix
aliasentry *findalias(const char *name);
// The same, for a caller that has hash = namehash(name) (database/nameindex.h)
// already and asks it of several tables.
aliasentry *findalias(const char *name, unsigned hash);

// Creation operations: status_ok or status_file_errors (newtable also
// status_memory). errfile null means silent. Counts rise only for new
// entries. Out of memory is fatal.
int checkunitname(const char *name, int line, const char *file, FILE *errfile);
int newunit(const char *name, const char *definition, int *count, int line,
            char *file, FILE *errfile, int redefine, int underscore);
// The same, given the lengths of the two texts (the reader knows them);
// name[len] and definition[dlen] are their terminators.
int newunit(const char *name, size_t len, const char *definition, size_t dlen,
            int *count, int line, char *file, FILE *errfile, int redefine,
            int underscore);
// Where the units of a run of definition lines come from, for
// newplainunit: the arguments of newunit that stay the same from line to
// line.
struct unitorigin {
  int *count;
  char *file;
  FILE *errfile;
};
// newunit(name, len, definition, dlen, o.count, line, o.file, o.errfile, 0,
// 0) for a name that holds none of the bytes a unit name may not hold: the
// common line of a definitions file, whose reader has already looked at
// every byte of the name. Same result and messages. The 16 bytes past the
// terminators name[len] and definition[dlen] must be readable.
int newplainunit(const char *name, size_t len, const char *definition,
                 size_t dlen, int line, const unitorigin &o);
int newprefix(char *name, const char *definition, int *count, int line,
              char *file, FILE *errfile, int redefine);
int newalias(const char *name, const char *definition, int line, char *file,
             FILE *errfile);

// A block of size bytes for a table entry (aligned for any entry), carved
// from the chunks that only resettables frees: never freed on its own.
// Fatal when memory runs out.
void *allocentry(size_t size);

void stripblanks(char *s);  // spaces only, in place
int comparenospace(const char *a, const char *b);

// Empties every table (frees the entries); for tests.
void resettables();

// The memo of reduction steps: for a name that reduction has replaced, what
// that one step gave (the name is primitive, or the value that parsing the
// definition text lookupunit found for it produced), so that meeting the
// name again costs one probe instead of a lookup and a parse. Owns the memo
// tables and memoactive; reads tablegeneration, the parse mode and the
// parameter binding.
#pragma once

#include <cstddef>

#include "algebra/names.h"
#include "algebra/unitproduct.h"
#include "database/tables.h"
#include "nonlinear/nonlinear.h"

// One remembered step. Only successes are kept: a name that is unknown or
// whose definition fails to parse is looked up and parsed every time, so
// its error is reported every time. An entry lies in one block with its
// two lists (and its name, unless that is a stable name), carved from the
// memo's chunks; the names in the lists are stable names (algebra/names.h),
// which outlive it. dropmemos frees the chunks.
struct memoentry {
  char *name;          // the name as reduction met it (plural, prefixed,
                       // ...): its stable text, or a copy in the block
  double factor;       // the value's factor, exactly as the parse left it
  char **numerator;    // the value's numerator names, null-terminated, no
                       // nullname slots; stable names
  char **denominator;  // its denominator names, the same way
  int primitive;       // 1: the name is primitive; nothing above is set
  int poolneed;        // parser records the parse held at most, beyond those
                       // live when it began
};

// 1 (the default) while the memo is kept and used; a one-shot conversion
// sets 0 (driver/main.cpp), and tests set 0 to compare with the memo off.
// A build configured with GORVA_MEMO=OFF never keeps or uses an entry,
// whatever this holds.
extern int memoactive;

// 1 when entries may be kept and used now: the memo is active and no
// function parameter is bound (a definition that names the parameter
// means something else while it is bound).
inline int memousable()
{
#ifdef GORVA_NO_MEMO
  return 0;
#else
  return memoactive && !boundparameter;
#endif
}

// The entry for name under the parse mode now in force (parsemode(), which
// the caller passes: it does not change while a product is reduced), or
// null when there is none or the memo is not usable now. Drops every entry
// first when the tables have changed since the memo was filled.
const memoentry *findmemo(const char *name, int mode);

// findmemo for an owned name whose text has no stable copy
// (findstabletext gave null), given hash = namehash(name): only the index
// can hold its step, so the store is not asked again.
const memoentry *findmemounlinked(const char *name, unsigned hash, int mode);

// Raised by every dropmemos, which empties every stable name's links; and
// the tables' generation (tablegeneration) the entries were made in.
// Written only by memo.cpp; read by findmemostep.
extern unsigned long memoepoch;
extern unsigned long memogeneration;

// findmemo for the steps of one reduction pass, whose caller has found
// memousable() true at the start of the pass (nothing in a pass changes
// it): a stable name linked to its entry in this epoch answers inline,
// anything else asks findmemo. Inline: reduction asks it for every name.
inline const memoentry *findmemostep(const char *name, int mode)
{
  if (memogeneration == tablegeneration)
    if (const stableinfo *l = stablerecord(name))
      if (l->epoch == memoepoch && l->entry[mode])
        return l->entry[mode];
  return findmemo(name, mode);
}

// Remember that name is primitive (in every parse mode), or that parsing
// its definition gave value after holding at most poolneed parser records
// (in the current mode, or in every mode when allmodes is 1: the parse read
// no '-' or '*', the only bytes whose meaning the mode changes). Callers
// check memousable() first. Copies what it keeps; cannot fail (out of
// memory is fatal).
void memoprimitive(const char *name);
void memovalue(const char *name, const unitproduct *value, int poolneed,
               int allmodes);
// memovalue for an owned name whose text has no stable copy (findstabletext
// gave null, and the store has made no text since), given hash =
// namehash(name): the store is not asked again.
void memovalueunlinked(const char *name, unsigned hash,
                       const unitproduct *value, int poolneed, int allmodes);

// The stable text (algebra/names.h) for a name of n bytes at s that the
// lexer reads: made now while the memo is usable and the store is below
// the size up to which the names steps start from become stable anyway
// (a step kept for the name would make it so), so that neither the token
// nor the step needs a copy of its own; past that size only a text the
// store has already, else null (the lexer then copies the name).
char *keyname(const char *s, size_t n);

// The memo of whole inputs: a typed or command-line expression whose parse
// and reduction succeeded, with the quantity they left (nullname slots and
// all). The same text gives the same quantity as long as the tables, the
// parse mode and the previous result it did not read stay as they were, so
// a want line typed again costs one probe. A text is kept the second time
// it succeeds (most lines that hold a number come once), at most
// maxinputmemos of them.
const memoentry *findinputmemo(const char *text);
// The same, given hash = namehash(text) (database/nameindex.h).
const memoentry *findinputmemo(const char *text, unsigned hash);
// What parseexpr and normalizeunit would leave: u (which must hold no
// names) gets the quantity, sharing its stable names; errno and
// unknownname are cleared as a successful reduction leaves them.
void takeinputmemo(unitproduct *u, const memoentry *m);
// Called after text parsed and reduced into u without reading anything but
// the text, the tables and the settings; callers check memousable() first.
void memoinput(const char *text, const unitproduct *u);
// The same, given hash = namehash(text).
void memoinput(const char *text, const unitproduct *u, unsigned hash);

// Frees every entry; the next findmemo starts an empty memo.
void dropmemos();

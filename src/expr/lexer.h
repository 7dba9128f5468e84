// The per-parse state shared by the grammar and the lexer, and the lexer
// entry yylex. Internal to src/expr: nothing outside the expression language
// includes this. Owns no process-wide state.
#pragma once

struct unitproduct;
union YYSTYPE;

// One per parseexpr call, so a parse may start another from inside an action.
struct parsestate {
  const char *text;     // the expression; not owned, never changed
  int position;         // byte index of the next unread character; -1 once
                        // TOK_EOL has been returned
  unitproduct *result;  // pool record set by the grammar on success
  int errorcode;        // status of a failed parse; starts at status_parse
};

// Next token of state->text; its value, where the kind has one, is stored
// through value. A TOK_UNIT record belongs to the parser from then on.
// Reads settings.minus and settings.oldstar as each '-' and '*' is read.
// Its only output is the "skipping invalid" line on standard output.
int yylex(YYSTYPE *value, parsestate *state);

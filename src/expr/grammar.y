/* The grammar of unit expressions, evaluated as it is parsed. This file is
   the source: the generated grammar.cpp/grammar.hpp are build products,
   never edited or committed. The parse entry parseexpr and the record pool
   the rules take their records from are in parse.cpp. Owns no state;
   touches no table (names are resolved later by reduction, which the
   algebra calls). */

%code requires {
#include "algebra/unitproduct.h"
#include "expr/builtins.h"
#include "expr/lexer.h"
#include "expr/parse.h"

struct funcentry;
}

%code top {
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "nonlinear/nonlinear.h"
#include "support/status.h"
#include "support/support.h"

/* Room for 200 entries at first, doubled as needed; 10000 entries hold any
   sensible expression, and 10000 '(' must fail cleanly rather than exhaust
   memory. Past it the parse fails with status_parse. */
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000
}

%code {
static void yyerror(parsestate *state, const char *message);
static int finishbinary(parsestate *state, int status, unitproduct *left,
                        unitproduct *right);
static int finishunary(parsestate *state, int status, unitproduct *record);
static int fail(parsestate *state, int status);
}

%define api.pure full
%parse-param {parsestate *state}
%lex-param {parsestate *state}

%union {
  double number;               /* TOK_NUMBER, numexpr */
  int base;                    /* TOK_LOGBASE: 2 or more */
  const builtinfunc *builtin;  /* TOK_BUILTIN */
  funcentry *function;         /* TOK_FUNCTION */
  unitproduct *unit;           /* a pool record owned by the parser */
}

%token TOK_END 0            "end of text"
%token <number> TOK_NUMBER  "number"
%token <unit> TOK_UNIT      "unit name"
%token <builtin> TOK_BUILTIN "built-in function"
%token <base> TOK_LOGBASE   "logarithm with base"
%token <function> TOK_FUNCTION "nonlinear function"
%token TOK_POWER            "^"
%token TOK_TIGHTSTAR        "* (oldstar)"
%token TOK_STAR             "*"
%token TOK_SLASH            "/"
%token TOK_BAR              "|"
%token TOK_SQRT             "sqrt"
%token TOK_CUBEROOT         "cuberoot"
%token TOK_DASHPRODUCT      "- (product)"
%token TOK_MINUS            "-"
%token TOK_PLUS             "+"
%token TOK_TILDE            "~"
%token TOK_LPAREN           "("
%token TOK_RPAREN           ")"
%token TOK_EOL              "end of line"
%token TOK_POOLFULL         "pool exhausted"
%token TOK_MALFORMED        "malformed number"
%token TOK_OVERFLOW         "number too large"
%token TOK_UNDERFLOW        "number too small"
%token TOK_DIGITEND         "unit ending in a digit"
%token TOK_NOPREVIOUS       "no previous result"

%type <unit> topexpr perlist expr parenexpr unitexpr
%type <number> numexpr

/* Returns every record still on the stack or in the look-ahead when a parse
   fails; the operands of a failing action are freed by the action itself. */
%destructor { freeunit($$); } <unit>

/* Loosest first. The tokens that can begin a term share the level of the
   implicit product, so that a b c shifts into a (b c). */
%left TOK_PLUS TOK_MINUS               /* a - b + c  is  (a - b) + c */
%left TOK_STAR TOK_SLASH               /* a / b * c  is  (a / b) * c */
%left TOK_TIGHTSTAR                    /* a / b * c  is  a / (b * c)  (oldstar) */
/* prefix '-', one whole term:          - a b  is  -(a b);  - a / b  is  (-a) / b
   (no declaration needed: the rule takes a unitexpr, which only the looser
   operators above can end, so the grammar alone puts it at this level) */
%left TOK_DASHPRODUCT                  /* a - b - c  is  (a - b) - c  (minus 0) */
%right IMPLICITPRODUCT TOK_NUMBER TOK_UNIT TOK_BUILTIN TOK_LOGBASE
       TOK_FUNCTION TOK_SQRT TOK_CUBEROOT TOK_TILDE TOK_LPAREN TOK_POOLFULL
       TOK_MALFORMED TOK_OVERFLOW TOK_UNDERFLOW TOK_DIGITEND TOK_NOPREVIOUS
                                       /* a b c  is  a (b c) */
%right TOK_POWER                       /* a ^ b ^ c  is  a ^ (b ^ c) */
%left TOK_BAR                          /* 1 | 2 | 4  is  (1 | 2) | 4 */

%expect 0

%%

/* Accepting at the end of line: the end-of-text marker is never read. */
input:
    TOK_EOL                 { unitproduct *u = getnewunit();
                              if (!u) { fail(state, status_parser_memory); YYABORT; }
                              state->result = u; YYACCEPT; }
  | topexpr TOK_EOL         { state->result = $1; YYACCEPT; }
  | error                   { YYABORT; }
  ;

topexpr:
    expr
  | perlist
  ;

/* A reciprocal list such as "/ m / s" is only ever the whole expression. */
perlist:
    "/" unitexpr            { unitinvert($2); $$ = $2; }
  | perlist perlist %prec TOK_SLASH
                            { if (finishbinary(state, unitmul($1, $2), $1, $2)) YYABORT; $$ = $1; }
  ;

expr:
    unitexpr
  | TOK_MINUS unitexpr       { $2->factor = -$2->factor; $$ = $2; }
  | TOK_DASHPRODUCT unitexpr { $2->factor = -$2->factor; $$ = $2; }
  | expr "+" expr           { if (finishbinary(state, unitadd($1, $3), $1, $3)) YYABORT; $$ = $1; }
  | expr TOK_MINUS expr     { $3->factor = -$3->factor;
                              if (finishbinary(state, unitadd($1, $3), $1, $3)) YYABORT; $$ = $1; }
  | expr "/" expr           { if (finishbinary(state, unitdiv($1, $3), $1, $3)) YYABORT; $$ = $1; }
  | expr "*" expr           { if (finishbinary(state, unitmul($1, $3), $1, $3)) YYABORT; $$ = $1; }
  | expr TOK_TIGHTSTAR expr { if (finishbinary(state, unitmul($1, $3), $1, $3)) YYABORT; $$ = $1; }
  ;

numexpr:
    TOK_NUMBER
  | numexpr "|" numexpr     { $$ = $1 / $3; }
  ;

parenexpr:
    "(" expr ")"            { $$ = $2; }
  ;

unitexpr:
    numexpr                 { $$ = getnewunit();
                              if (!$$) { fail(state, status_parser_memory); YYABORT; }
                              $$->factor = $1; }
  | TOK_UNIT
  | parenexpr
  | unitexpr "^" unitexpr   { if (finishbinary(state, unitpow($1, $3), $1, $3)) YYABORT; $$ = $1; }
  | unitexpr "^" TOK_MINUS unitexpr %prec TOK_POWER
                            { $4->factor = -$4->factor;
                              if (finishbinary(state, unitpow($1, $4), $1, $4)) YYABORT; $$ = $1; }
  | unitexpr "^" TOK_DASHPRODUCT unitexpr %prec TOK_POWER
                            { $4->factor = -$4->factor;
                              if (finishbinary(state, unitpow($1, $4), $1, $4)) YYABORT; $$ = $1; }
  | unitexpr TOK_DASHPRODUCT unitexpr
                            { if (finishbinary(state, unitmul($1, $3), $1, $3)) YYABORT; $$ = $1; }
  | unitexpr unitexpr %prec IMPLICITPRODUCT
                            { if (finishbinary(state, unitmul($1, $2), $1, $2)) YYABORT; $$ = $1; }
  ;

/* Roots and functions: each takes a parenthesised argument. */
unitexpr:
    "sqrt" parenexpr        { if (finishunary(state, nthroot($2, 2), $2)) YYABORT; $$ = $2; }
  | "cuberoot" parenexpr    { if (finishunary(state, nthroot($2, 3), $2)) YYABORT; $$ = $2; }
  | TOK_BUILTIN parenexpr   { if (finishunary(state, funcunit($2, $1), $2)) YYABORT; $$ = $2; }
  | TOK_LOGBASE parenexpr   { if (finishunary(state, logunit($2, $1), $2)) YYABORT; $$ = $2; }
  | TOK_FUNCTION parenexpr  { if (finishunary(state, applynonlinear($2, $1, direction_forward, 0), $2)) YYABORT;
                              $$ = $2; }
  | "~" TOK_FUNCTION parenexpr
                            { if (finishunary(state, applynonlinear($3, $2, direction_inverse, 0), $3)) YYABORT;
                              $$ = $3; }
  | "~" TOK_UNIT            { freeunit($2); $$ = nullptr; fail(state, status_unknown_function); YYABORT; }
  ;

/* Faults found by the lexer, turned into the status of the parse. */
unitexpr:
    TOK_MALFORMED           { $$ = nullptr; fail(state, status_malformed_number); YYABORT; }
  | TOK_OVERFLOW            { $$ = nullptr; fail(state, status_overflow); YYABORT; }
  | TOK_UNDERFLOW           { $$ = nullptr; fail(state, status_underflow); YYABORT; }
  | TOK_POOLFULL            { $$ = nullptr; fail(state, status_parser_memory); YYABORT; }
  | TOK_DIGITEND            { $$ = nullptr; fail(state, status_unit_ends_digit); YYABORT; }
  | TOK_NOPREVIOUS          { $$ = nullptr; fail(state, status_no_previous); YYABORT; }
  ;

%%

/* Syntax errors are reported by the caller from the status and the stop
   position; the parser itself prints nothing. */
static void yyerror(parsestate *, const char *) {}

static int fail(parsestate *state, int status)
{
  state->errorcode = status;
  return status;
}

/* Ends a rule that combined two records into left: right is always
   released, left too when the operation failed. Returns the status. */
static int finishbinary(parsestate *state, int status, unitproduct *left,
                        unitproduct *right)
{
  freeunit(right);
  if (status) {
    freeunit(left);
    fail(state, status);
  }
  return status;
}

/* Ends a rule that changed one record in place; releases it on failure. */
static int finishunary(parsestate *state, int status, unitproduct *record)
{
  if (status) {
    freeunit(record);
    fail(state, status);
  }
  return status;
}

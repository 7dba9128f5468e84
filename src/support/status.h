// Status codes returned by the algebra, the expression language, nonlinear
// evaluation and the definitions reader, and their fixed messages.
// Owns no state. The code list and the message table in status.cpp must stay
// in step (ORDER status).
#pragma once

enum status {
  // ORDER status
  status_ok = 0,
  status_parse,
  status_product_overflow,
  status_reduce,
  status_circular,
  status_bad_sum,
  status_not_dimensionless,
  status_not_root,
  status_unknown_unit,
  status_bad_argument,
  status_bad_function_type,
  status_argument_dimension,
  status_outside_domain,
  status_function_derar,
  status_no_inverse,
  status_parser_memory,
  status_bad_function_argument,
  status_cannot_open,
  status_file_errors,
  status_memory,
  status_malformed_number,
  status_unit_ends_digit,
  status_no_previous,
  status_irrational_exponent,
  status_base_not_root,
  status_exponent_dimension,
  status_unknown_function,
  status_overflow,
  status_underflow,
  status_work_limit,  // one evaluation took more than maxevaluationwork steps
  // ORDER status
  status_count
};

// The message of a status code, without a full stop or a line end.
// A code outside the table gives "Unknown error". Cannot fail.
const char *statusmessage(int code);

// Shared text for input and definition lines that strwidth rejects.
extern const char *const invalidutf8text;  // "invalid/nonprinting UTF-8"

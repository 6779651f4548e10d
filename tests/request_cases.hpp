// The requests that price answers, with the reply to each as the whole input:
// the table that the program, and every way of calling the rule, must agree on.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace price::testing {

struct RequestCase {
  std::string name;
  std::string request;
  std::string reply;  // without its line end
};

// The case's name, which test runners show with it; its failures show its request.
inline void PrintTo(const RequestCase& c, std::ostream* out) { *out << c.name; }

// Requests that have a price.
inline std::vector<RequestCase> price_cases() {
  return {RequestCase{"line_end", "2,3.4\n", "Price: 30.00"},
          RequestCase{"blanks", " 2, 3.4", "Price: 30.00"},
          RequestCase{"tab_and_cr_lf", "\t2,\r\n3.4\r\n", "Price: 30.00"},
          RequestCase{"text_after", "2,3.4 and the rest", "Price: 30.00"},
          RequestCase{"area_0", "0,1", "Price: 10.00"},
          RequestCase{"area_3_whole", "3,2", "Price: 21.50"},
          RequestCase{"area_3_fraction", "3,2.3", "Price: 28.00"},
          RequestCase{"hundredth_starts_a_unit", "2,1.01", "Price: 20.00"},
          RequestCase{"below_a_hundredth", "2,1.001", "Price: 15.00"},
          RequestCase{"stored_value_decides", "0,32.01", "Price: 103.00"},
          RequestCase{"zero", "4,0", "Price: 5.00"},
          RequestCase{"zero_in_area_3", "3,0", "Price: 8.50"},
          RequestCase{"negative", "0,-2", "Price: 1.00"},
          RequestCase{"signs_and_exponent", "+1,+25e-1", "Price: 18.00"},
          RequestCase{"exponent_without_digits", "1,1e", "Price: 10.00"},
          RequestCase{"below_single_precision", "1,1e-50", "Price: 6.00"},
          RequestCase{"largest_in_area_4", "4,21474834", "Price: 214748368.00"}};
}

// Requests that get an error line.
inline std::vector<RequestCase> error_cases() {
  return {// The area code is judged first, whatever follows it.
          RequestCase{"area_5", "5,1", "Error in Area"},
          RequestCase{"area_minus_1", "-1,1", "Error in Area"},
          RequestCase{"area_alone", "7", "Error in Area"},
          RequestCase{"area_before_a_letter", "7,x", "Error in Area"},
          RequestCase{"area_beyond_32_bits", "4294967298,1", "Error in Area"},
          RequestCase{"area_below_32_bits", "-2147483649,1", "Error in Area"},
          // An incomplete request, or a quantity that is no decimal number.
          RequestCase{"empty", "", "Error in Input"},
          RequestCase{"empty_line", "\n", "Error in Input"},
          RequestCase{"no_area", "x,1", "Error in Input"},
          RequestCase{"no_comma", "2", "Error in Input"},
          RequestCase{"blank_before_comma", "2 ,3.4", "Error in Input"},
          RequestCase{"semicolon", "2;3.4", "Error in Input"},
          RequestCase{"no_quantity", "2,", "Error in Input"},
          RequestCase{"letter_quantity", "2,x", "Error in Input"},
          RequestCase{"hexadecimal", "2,0x1p3", "Error in Input"},
          RequestCase{"inf", "2,inf", "Error in Input"},
          RequestCase{"minus_infinity", "2,-INFINITY", "Error in Input"},
          RequestCase{"nan", "2,nan", "Error in Input"},
          // A byte order mark is not white space: price reads the request as it is.
          RequestCase{"utf8_byte_order_mark",
                      "\xEF\xBB\xBF"
                      "2,3.4",
                      "Error in Input"},
          RequestCase{"utf16_byte_order_mark",
                      std::string("\xFF\xFE"
                                  "2\0,\0"
                                  "3\0",
                                  8),
                      "Error in Input"},
          // Too large for single precision, or a hundredfold product beyond 32 bits.
          RequestCase{"beyond_single_precision", "1,1e50", "Error in Quantity"},
          RequestCase{"beyond_32_bits", "2,2147483647", "Error in Quantity"},
          RequestCase{"hundredfold_too_large", "0,21474836", "Error in Quantity"},
          RequestCase{"hundredfold_too_small", "0,-21474838", "Error in Quantity"}};
}

}  // namespace price::testing

// What a request comes to: its price, or why it has none. The rule gives a
// price or an area or quantity error; the reader of the request's text adds
// the request not read at all.
#pragma once

namespace price {

enum class ReplyKind {
  price,           // "Price: %.2f\n"
  area_error,      // the area code is not in the tariff
  input_error,     // the request is incomplete or not in the expected form
  quantity_error,  // the quantity is too large to be priced
};

struct Reply {
  ReplyKind kind;
  float price;  // meaningful when kind is price
};

}  // namespace price

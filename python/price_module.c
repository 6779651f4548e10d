/* price._price: the module's compiled part, libprice's C interface called
 * through the interpreter's public C API (its limited API on CPython 3.11 and
 * later, so that one build serves every later version). Every function works
 * on the caller's objects in place: a request or lines are read from their
 * own buffer (a str from its UTF-8 form), replies written into the caller's
 * buffer or into memory of the module's own, and the lock on the interpreter
 * is let go while a long input is answered. */
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <price/price.h>

#include "reply_room.h"
#include "whole_input.h"

/* Inputs shorter than this are answered holding the interpreter's lock: letting
 * it go and taking it back costs more than they do. */
#define PRICE_LONG_INPUT 65536

typedef struct {
  PyObject *price_error;
  PyObject *area_error;
  PyObject *quantity_error;
  PyObject *integral; /* numbers.Integral */
  PyObject *real;     /* numbers.Real */
} module_state;

static module_state *state_of(PyObject *module) {
  return (module_state *)PyModule_GetState(module);
}

/* The bytes of a request or of lines: a str as UTF-8 (its own cached form, no
 * copy), or any contiguous bytes-like object's buffer. Anything else is a
 * TypeError, a buffer that is not contiguous too. */
typedef struct {
  Py_buffer view; /* view.obj is NULL for a str */
  const char *bytes;
  Py_ssize_t length;
} input_bytes;

static int take_input(PyObject *object, input_bytes *input, int allow_str) {
  input->view.obj = NULL;
  if (PyUnicode_Check(object)) {
    if (!allow_str) {
      PyErr_SetString(PyExc_TypeError, "lines are a bytes-like object, not str");
      return -1;
    }
    input->bytes = PyUnicode_AsUTF8AndSize(object, &input->length);
    return input->bytes == NULL ? -1 : 0;
  }
  if (PyObject_GetBuffer(object, &input->view, PyBUF_SIMPLE) != 0) {
    input->view.obj = NULL;
    if (PyErr_ExceptionMatches(PyExc_BufferError)) {
      PyErr_Clear();
      PyErr_SetString(PyExc_TypeError, "a contiguous bytes-like object is required");
    }
    return -1;
  }
  input->bytes = (const char *)input->view.buf;
  input->length = input->view.len;
  return 0;
}

static void release_input(input_bytes *input) {
  if (input->view.obj != NULL) {
    PyBuffer_Release(&input->view);
  }
}

static PyObject *reply(PyObject *module, PyObject *request) {
  (void)module;
  input_bytes input;
  if (take_input(request, &input, 1) != 0) {
    return NULL;
  }
  char line[PRICE_REPLY_MAX];
  size_t length;
  if (input.length < PRICE_LONG_INPUT) {
    length = price_reply(input.bytes, (size_t)input.length, line);
  } else {
    Py_BEGIN_ALLOW_THREADS length = price_reply(input.bytes, (size_t)input.length, line);
    Py_END_ALLOW_THREADS
  }
  release_input(&input);
  /* Without its LF; a reply line is ASCII. */
  return PyUnicode_FromStringAndSize(line, (Py_ssize_t)length - 1);
}

/* Where the storage of a new bytes object of size bytes starts, for its
 * offset within a page: the interpreter's allocator puts large blocks at one
 * offset in their pages. 0 when there is no memory for one. */
static uintptr_t bytes_storage_address(size_t size) {
  if (size > (size_t)PY_SSIZE_T_MAX) {
    return 0;
  }
  PyObject *probe = PyBytes_FromStringAndSize(NULL, (Py_ssize_t)size);
  if (probe == NULL) {
    PyErr_Clear();
    return 0;
  }
  const uintptr_t address = (uintptr_t)PyBytes_AsString(probe);
  Py_DECREF(probe);
  return address;
}

/* The replies to a whole input written into the room, grown while they need
 * more: their bytes, or -1 when memory ran out. */
static Py_ssize_t answer_whole_input(price_whole_input *whole, price_reply_room *room) {
  size_t written = 0;
  for (;;) {
    if (room->room - written < PRICE_REPLY_MAX &&
        (price_reply_room_grow(room) != 0 || room->room > (size_t)PY_SSIZE_T_MAX)) {
      return -1;
    }
    const size_t more =
        price_whole_input_next(whole, room->replies + written, room->room - written);
    if (more == 0) {
      return (Py_ssize_t)written;
    }
    written += more;
  }
}

/* The replies are written into a room of the module's own, at first twice
 * the input's length (more than the usual requests need), then handed over to
 * a bytes object made at their length: it cannot be made first and shrunk
 * through the public API. */
static PyObject *replies(PyObject *module, PyObject *data) {
  (void)module;
  input_bytes input;
  if (take_input(data, &input, 1) != 0) {
    return NULL;
  }
  const int long_input = input.length >= PRICE_LONG_INPUT;
  price_whole_input whole;
  int begun;
  if (long_input) {
    Py_BEGIN_ALLOW_THREADS begun =
        price_whole_input_begin(&whole, input.bytes, (size_t)input.length);
    Py_END_ALLOW_THREADS
  } else {
    begun = price_whole_input_begin(&whole, input.bytes, (size_t)input.length);
  }
  price_reply_room room;
  if (begun != 0 || whole.left > (size_t)PY_SSIZE_T_MAX / 4) {
    if (begun == 0) {
      price_whole_input_end(&whole);
    }
    release_input(&input);
    return PyErr_NoMemory();
  }
  const size_t first_room = 2 * whole.left + PRICE_REPLY_MAX;
  const uintptr_t like =
      first_room < PRICE_REPLY_ROOM_PAGES_FROM ? 0 : bytes_storage_address(first_room);
  if (price_reply_room_take(&room, first_room, like) != 0) {
    price_whole_input_end(&whole);
    release_input(&input);
    return PyErr_NoMemory();
  }
  Py_ssize_t written;
  if (long_input) {
    Py_BEGIN_ALLOW_THREADS written = answer_whole_input(&whole, &room);
    Py_END_ALLOW_THREADS
  } else {
    written = answer_whole_input(&whole, &room);
  }
  price_whole_input_end(&whole);
  release_input(&input);
  PyObject *result = written < 0 ? NULL : PyBytes_FromStringAndSize(NULL, written);
  if (result == NULL) {
    price_reply_room_give_back(&room);
    return written < 0 ? PyErr_NoMemory() : NULL;
  }
  char *const storage = PyBytes_AsString(result);
  int handed;
  if (written < PRICE_LONG_INPUT) {
    handed = price_reply_room_hand_over(&room, storage, (size_t)written);
  } else {
    Py_BEGIN_ALLOW_THREADS handed = price_reply_room_hand_over(&room, storage, (size_t)written);
    Py_END_ALLOW_THREADS
  }
  if (handed != 0) {
    /* Its storage is gone: the object is never given back, so that no one
     * touches that memory again. */
    return PyErr_NoMemory();
  }
  return result;
}

static PyObject *replies_into(PyObject *module, PyObject *const *args, Py_ssize_t count) {
  (void)module;
  if (count != 2) {
    PyErr_SetString(PyExc_TypeError, "replies_into() takes data and out");
    return NULL;
  }
  input_bytes input;
  if (take_input(args[0], &input, 0) != 0) {
    return NULL;
  }
  Py_buffer out;
  if (PyObject_GetBuffer(args[1], &out, PyBUF_WRITABLE) != 0) {
    release_input(&input);
    if (PyErr_ExceptionMatches(PyExc_BufferError)) {
      PyErr_Clear();
      PyErr_SetString(PyExc_TypeError, "out is a writable contiguous bytes-like object");
    }
    return NULL;
  }
  const char *out_start = (const char *)out.buf;
  if (out.len != 0 && input.length != 0 && out_start < input.bytes + input.length &&
      input.bytes < out_start + out.len) {
    PyBuffer_Release(&out);
    release_input(&input);
    PyErr_SetString(PyExc_ValueError, "out overlaps data");
    return NULL;
  }
  size_t consumed = 0;
  size_t written;
  if (input.length < PRICE_LONG_INPUT && out.len < PRICE_LONG_INPUT) {
    written = price_replies(input.bytes, (size_t)input.length, (char *)out.buf, (size_t)out.len,
                            &consumed);
  } else {
    Py_BEGIN_ALLOW_THREADS written = price_replies(input.bytes, (size_t)input.length,
                                                   (char *)out.buf, (size_t)out.len, &consumed);
    Py_END_ALLOW_THREADS
  }
  PyBuffer_Release(&out);
  release_input(&input);
  return Py_BuildValue("(nn)", (Py_ssize_t)consumed, (Py_ssize_t)written);
}

/* An integer value of an int, or of an object that numbers.Integral takes
 * (numpy's integers): a new reference, or NULL with TypeError. */
static PyObject *integer_of(module_state *state, PyObject *object) {
  if (PyLong_Check(object)) {
    Py_INCREF(object);
    return object;
  }
  const int integral = PyObject_IsInstance(object, state->integral);
  if (integral < 0) {
    return NULL;
  }
  return integral ? PyNumber_Index(object) : NULL;
}

/* The area code as 32 bits, or -1 with AreaError or TypeError set. */
static int area_of(module_state *state, PyObject *object, int32_t *area) {
  PyObject *integer = integer_of(state, object);
  if (integer == NULL) {
    if (!PyErr_Occurred()) {
      PyErr_Format(PyExc_TypeError, "an area code is an integer, not %R",
                   (PyObject *)Py_TYPE(object));
    }
    return -1;
  }
  int overflow = 0;
  const long long value = PyLong_AsLongLongAndOverflow(integer, &overflow);
  Py_DECREF(integer);
  if (overflow != 0) {
    PyErr_SetString(state->area_error, "an area code beyond 64 bits is not in the tariff");
    return -1;
  }
  if (value == -1 && PyErr_Occurred()) {
    return -1;
  }
  if (value < INT32_MIN || value > INT32_MAX) {
    PyErr_Format(state->area_error, "area %lld is not in the tariff", value);
    return -1;
  }
  *area = (int32_t)value;
  return 0;
}

/* Beyond this magnitude no quantity has a price: its hundredfold value does
 * not fit 32 bits. Such values are refused before they are made floats, which
 * would overflow. */
static const double kNoPriceFrom = 2147483648.0;

static int refuse_quantity(module_state *state, PyObject *object) {
  PyErr_Format(state->quantity_error, "quantity %R cannot be priced", object);
  return -1;
}

/* The quantity as a float, rounded once from the value given, or -1 with
 * QuantityError or TypeError set. */
static int quantity_of(module_state *state, PyObject *object, float *quantity) {
  double value;
  if (PyFloat_Check(object)) {
    value = PyFloat_AsDouble(object);
  } else {
    PyObject *integer = integer_of(state, object);
    if (integer != NULL) {
      int overflow = 0;
      const long long whole = PyLong_AsLongLongAndOverflow(integer, &overflow);
      Py_DECREF(integer);
      if (whole == -1 && PyErr_Occurred()) {
        return -1;
      }
      if (overflow != 0) {
        PyErr_SetString(state->quantity_error, "a quantity beyond 64 bits cannot be priced");
        return -1;
      }
      if (whole <= -(long long)kNoPriceFrom || whole >= (long long)kNoPriceFrom) {
        return refuse_quantity(state, object);
      }
      *quantity = (float)whole;
      return 0;
    }
    if (PyErr_Occurred()) {
      return -1;
    }
    const int real = PyObject_IsInstance(object, state->real);
    if (real < 0) {
      return -1;
    }
    if (!real) {
      PyErr_Format(PyExc_TypeError, "a quantity is a real number, not %R",
                   (PyObject *)Py_TYPE(object));
      return -1;
    }
    PyObject *as_float = PyNumber_Float(object);
    if (as_float == NULL) {
      return -1;
    }
    value = PyFloat_AsDouble(as_float);
    Py_DECREF(as_float);
  }
  if (value == -1.0 && PyErr_Occurred()) {
    return -1;
  }
  /* isless raises no floating-point exception, NaN and infinities included. */
  if (!isless(fabs(value), kNoPriceFrom)) {
    return refuse_quantity(state, object);
  }
  *quantity = (float)value;
  return 0;
}

static PyObject *price_of_values(PyObject *module, PyObject *const *args, Py_ssize_t count) {
  if (count != 2) {
    PyErr_SetString(PyExc_TypeError, "of() takes an area code and a quantity");
    return NULL;
  }
  module_state *state = state_of(module);
  int32_t area;
  float quantity;
  if (area_of(state, args[0], &area) != 0 || quantity_of(state, args[1], &quantity) != 0) {
    return NULL;
  }
  float price = 0.0F;
  switch (price_of(area, quantity, &price)) {
    case PRICE_OK:
      return PyFloat_FromDouble((double)price);
    case PRICE_AREA_ERROR:
      PyErr_Format(state->area_error, "area %d is not in the tariff", (int)area);
      return NULL;
    default:
      refuse_quantity(state, args[1]);
      return NULL;
  }
}

/* of_each's call: four contiguous buffers of one count, 32-bit areas, floats,
 * the floats written and the statuses written. */
static PyObject *price_of_arrays(PyObject *module, PyObject *const *args, Py_ssize_t count) {
  (void)module;
  if (count != 4) {
    PyErr_SetString(PyExc_TypeError, "_of_each() takes areas, quantities, prices, statuses");
    return NULL;
  }
  Py_buffer views[4];
  const int flags[4] = {PyBUF_SIMPLE, PyBUF_SIMPLE, PyBUF_WRITABLE, PyBUF_WRITABLE};
  const Py_ssize_t widths[4] = {4, 4, 4, 1};
  int taken = 0;
  PyObject *result = NULL;
  for (; taken < 4; ++taken) {
    if (PyObject_GetBuffer(args[taken], &views[taken], flags[taken]) != 0) {
      goto done;
    }
  }
  const Py_ssize_t elements = views[0].len / 4;
  for (int i = 0; i < 4; ++i) {
    if (views[i].len != elements * widths[i]) {
      PyErr_SetString(PyExc_ValueError, "_of_each() takes arrays of one length");
      goto done;
    }
  }
  size_t priced;
  Py_BEGIN_ALLOW_THREADS priced =
      price_of_each((const int32_t *)views[0].buf, (const float *)views[1].buf, (size_t)elements,
                    (float *)views[2].buf, (uint8_t *)views[3].buf);
  Py_END_ALLOW_THREADS result = PyLong_FromSize_t(priced);
done:
  while (taken > 0) {
    PyBuffer_Release(&views[--taken]);
  }
  return result;
}

static PyObject *version(PyObject *module, PyObject *unused) {
  (void)module;
  (void)unused;
  return PyUnicode_FromString(price_version());
}

static PyMethodDef methods[] = {
    {"reply", reply, METH_O, "The reply line to one request, without its LF."},
    {"replies", replies, METH_O, "The replies to a whole input, as price-batch writes them."},
    {"replies_into", (PyCFunction)(void (*)(void))replies_into, METH_FASTCALL,
     "Writes the replies to data's whole lines into out: (consumed, written)."},
    {"of", (PyCFunction)(void (*)(void))price_of_values, METH_FASTCALL,
     "The price of a quantity in an area."},
    {"_of_each", (PyCFunction)(void (*)(void))price_of_arrays, METH_FASTCALL,
     "price_of_each over four contiguous arrays."},
    {"version", version, METH_NOARGS, "The version of the library, MAJOR.MINOR.PATCH."},
    {NULL, NULL, 0, NULL}};

static int traverse(PyObject *module, visitproc visit, void *arg) {
  module_state *state = state_of(module);
  Py_VISIT(state->price_error);
  Py_VISIT(state->area_error);
  Py_VISIT(state->quantity_error);
  Py_VISIT(state->integral);
  Py_VISIT(state->real);
  return 0;
}

static int clear(PyObject *module) {
  module_state *state = state_of(module);
  Py_CLEAR(state->price_error);
  Py_CLEAR(state->area_error);
  Py_CLEAR(state->quantity_error);
  Py_CLEAR(state->integral);
  Py_CLEAR(state->real);
  return 0;
}

static void free_module(void *module) { clear((PyObject *)module); }

static struct PyModuleDef definition = {PyModuleDef_HEAD_INIT,
                                        "price._price",
                                        "libprice's C interface, called from Python.",
                                        sizeof(module_state),
                                        methods,
                                        NULL,
                                        traverse,
                                        clear,
                                        free_module};

static int add_error(PyObject *module, const char *name, const char *doc, PyObject *base,
                     PyObject **kept) {
  char qualified[64];
  snprintf(qualified, sizeof qualified, "price.%s", name);
  *kept = PyErr_NewExceptionWithDoc(qualified, doc, base, NULL);
  if (*kept == NULL) {
    return -1;
  }
  Py_INCREF(*kept);
  if (PyModule_AddObject(module, name, *kept) != 0) {
    Py_DECREF(*kept);
    return -1;
  }
  return 0;
}

static PyObject *abstract_number(const char *name) {
  PyObject *numbers = PyImport_ImportModule("numbers");
  if (numbers == NULL) {
    return NULL;
  }
  PyObject *kind = PyObject_GetAttrString(numbers, name);
  Py_DECREF(numbers);
  return kind;
}

PyMODINIT_FUNC PyInit__price(void) {
  PyObject *module = PyModule_Create(&definition);
  if (module == NULL) {
    return NULL;
  }
  module_state *state = state_of(module);
  if (add_error(module, "PriceError", "A request that has no price.", PyExc_ValueError,
                &state->price_error) != 0 ||
      add_error(module, "AreaError", "The area code is not in the tariff.", state->price_error,
                &state->area_error) != 0 ||
      add_error(module, "QuantityError", "The quantity is too large to be priced, infinite or NaN.",
                state->price_error, &state->quantity_error) != 0 ||
      (state->integral = abstract_number("Integral")) == NULL ||
      (state->real = abstract_number("Real")) == NULL ||
      PyModule_AddIntConstant(module, "REPLY_MAX", PRICE_REPLY_MAX) != 0) {
    Py_DECREF(module);
    return NULL;
  }
  return module;
}

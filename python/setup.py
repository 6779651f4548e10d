"""Builds the module's compiled part, price._price, from this tree's own
sources, as libprice is built: the rule, the text and the C interface, with the
module's calls over them, into the package itself."""

import glob
import os
import platform
import re
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

here = os.path.dirname(os.path.abspath(__file__))
tree = os.path.dirname(here)
os.chdir(here)  # setup() takes its paths relative to this folder
if not os.path.isfile(os.path.join(tree, "src", "library", "c_interface.cpp")):
    sys.exit("price's compiled part is built from the source tree that holds this folder: "
             "install with pip install --no-build-isolation from the tree")

# setuptools before 70.1 makes wheels, and their metadata, with the wheel
# package, which pip does not bring along without build isolation: said here,
# rather than as "invalid command 'bdist_wheel'".
try:
    import wheel  # noqa: F401
except ImportError:
    import setuptools

    if tuple(int(part) for part in re.findall(r"\d+", setuptools.__version__)[:2]) < (70, 1):
        sys.exit(f"building price with setuptools {setuptools.__version__} needs the wheel "
                 "package: apt-get install python3-wheel for Debian's /usr/bin/python3, or "
                 "pip install wheel in this Python")


def in_tree(*parts):
    """A path in the tree, relative to this folder, as setup() takes paths."""
    return os.path.relpath(os.path.join(tree, *parts), here)


def header_version():
    with open(os.path.join(tree, "src", "library", "include", "price", "price.h"),
              encoding="ascii") as header:
        text = header.read()
    return ".".join(re.search(rf"#define PRICE_VERSION_{part} (\d+)", text).group(1)
                    for part in ("MAJOR", "MINOR", "PATCH"))


# price_of_each's loop, built for the widest vectors the processor runs on
# x86-64, for the target's baseline on any other; and the caller's
# floating-point status kept across each call, by the SSE register on x86-64,
# through <cfenv> on any other.
processor = "x86_64" if platform.machine().lower() in ("x86_64", "amd64") else "any_processor"
each_loop = f"price_each_{processor}.cpp"
system_pages = "system_pages_linux.c" if sys.platform.startswith("linux") else "system_pages_any_system.c"
sources = (["price_module.c", "whole_input.cpp", "reply_room.c", system_pages]
           + sorted(glob.glob(in_tree("src", "rule", "*.cpp")))
           + sorted(glob.glob(in_tree("src", "text", "*.cpp")))
           + [in_tree("src", "library", "c_interface.cpp"), in_tree("src", "library", each_loop)])

# One build for every CPython from 3.11 on, through its limited API; PyPy and
# older CPythons build against their own.
limited = platform.python_implementation() == "CPython" and sys.version_info >= (3, 11)
macros = [("PRICE_VERSION_TEXT", f'"{header_version()}"'),
          ("PRICE_FLOAT_STATUS_HEADER", f'"float_status_{processor}.hpp"')]
if limited:
    macros.append(("Py_LIMITED_API", "0x030B0000"))


class BuildWithTreeOptions(build_ext):
    """Each source with the options its part of the tree is built with: -O3,
    as the library's release build, in place of the interpreter's -O2 (which
    leaves the reader's calls out of line: an eighth more instructions a
    line); C++17 without exceptions or run-time types for the core (so that it
    needs the C library alone), no name but the module's own made visible, and
    -fno-trapping-math for the vectorised loop alone."""

    def build_extensions(self):
        if self.compiler.compiler_type == "unix":
            compile_one = self.compiler._compile

            def compile_with_options(obj, src, ext, cc_args, extra_postargs, pp_opts):
                options = ["-O3", "-fvisibility=hidden"]
                if src.endswith(".cpp"):
                    options += ["-std=c++17", "-fno-exceptions", "-fno-rtti",
                                "-fvisibility-inlines-hidden"]
                    if os.path.basename(src).startswith("price_each_"):
                        options.append("-fno-trapping-math")
                else:
                    options.append("-std=c11")
                compile_one(obj, src, ext, cc_args, list(extra_postargs) + options, pp_opts)

            self.compiler._compile = compile_with_options
        super().build_extensions()


setup(
    ext_modules=[Extension(
        "price._price",
        sources=sources,
        include_dirs=[here, in_tree("src", "rule"), in_tree("src", "text"),
                      in_tree("src", "library"), in_tree("src", "library", "include")],
        define_macros=macros,
        py_limited_api=limited,
        language="c++",
    )],
    cmdclass={"build_ext": BuildWithTreeOptions},
    options={"bdist_wheel": {"py_limited_api": "cp311"}} if limited else {},
)

#!/usr/bin/env python3
"""Generates the C++ interface headers and the dispatch metadata of one
interface family for one product line.

    generate_interfaces.py --line tenzo --out <dir> interfaces/engine.itf
    generate_interfaces.py --check <description>...

writes <dir>/interfaces/engine.h (interfaces, IIDs, CLSIDs, LIBID),
<dir>/interfaces/engine_dispatch.h and <dir>/interfaces/engine_dispatch.cpp
(member tables and the thunks that call the vtable from IDispatch::Invoke).
The description format is explained at the top of each .itf file.
"""

import argparse
import os
import re
import sys

# Description type -> (C++ type, VARTYPE, is an interface pointer)
TYPES = {
    "BSTR": ("BSTR", "VT_BSTR", False),
    "VARIANT": ("VARIANT", "VT_VARIANT", False),
    "VARIANT_BOOL": ("VARIANT_BOOL", "VT_BOOL", False),
    "short": ("SHORT", "VT_I2", False),
    "long": ("LONG", "VT_I4", False),
    "int": ("INT", "VT_INT", False),
    "UINT": ("UINT", "VT_UINT", False),
    "unsigned int": ("UINT", "VT_UINT", False),
    "unsigned long": ("ULONG", "VT_UI4", False),
    "float": ("FLOAT", "VT_R4", False),
    "double": ("DOUBLE", "VT_R8", False),
    "IUnknown": ("IUnknown*", "VT_UNKNOWN", True),
    "IDispatch": ("IDispatch*", "VT_DISPATCH", True),
}

KINDS = {
    "method": "kMethod",
    "propget": "kPropertyGet",
    "propput": "kPropertyPut",
    "propputref": "kPropertyPutRef",
}

CXX_PREFIX = {"method": "", "propget": "get_", "propput": "put_", "propputref": "putref_"}

GUID_RE = re.compile(r"^\{([0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12})\}$")
NAME_RE = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")
MEMBER_RE = re.compile(r"^(\d+)\s+(-|0x[0-9A-Fa-f]+|\d+)\s+(\w+)\s+([A-Za-z_]\w*)\s*\((.*)\)\s*$")
ENUM_VALUE_RE = re.compile(r"^([A-Za-z_]\w*)\s*=\s*(-?(?:0x[0-9A-Fa-f]+|\d+))$")
PARAM_RE = re.compile(r"^\[([^\]]*)\]\s*([A-Za-z_][A-Za-z_ ]*?)\s*(\**)\s*([A-Za-z_]\w*)$")


class DescriptionError(Exception):
    pass


class Param:
    def __init__(self, name, type_name, flags):
        self.name = name
        self.type_name = type_name
        # A name outside TYPES is an interface of the family, resolved by check().
        self.cxx, self.vt, self.is_interface = TYPES.get(type_name, (f"{type_name}*", None, True))
        self.is_in = "in" in flags
        self.is_out = "out" in flags
        self.is_retval = "retval" in flags


class Member:
    def __init__(self, slot, dispid, kind, name, params, where):
        self.slot = slot
        self.dispid = dispid
        self.kind = kind
        self.name = name
        self.params = params
        self.where = where

    @property
    def cxx_name(self):
        return CXX_PREFIX[self.kind] + self.name


class Interface:
    def __init__(self, name, base, attributes, where):
        self.name = name
        self.base = base
        self.dual = "dual" in attributes
        self.hidden = "hidden" in attributes
        # Described and dispatchable, but listed in no type library.
        self.unlisted = "unlisted" in attributes
        self.guids = {}
        self.help = {}
        self.members = []
        self.where = where


class CoClass:
    def __init__(self, name, attributes, where):
        self.name = name
        self.creatable = "creatable" in attributes
        self.hidden = "hidden" in attributes
        self.guids = {}
        self.help = {}
        self.default = None
        self.interfaces = []
        self.where = where


class Enum:
    """An enumeration of the type library: named LONG values in their order."""

    def __init__(self, name, where):
        self.name = name
        self.where = where
        self.values = []  # (name, value)


class Library:
    def __init__(self, name, where):
        self.name = name
        self.where = where
        self.identity = {}  # line -> dict(guid, major, minor, lcid, help)


class Family:
    def __init__(self):
        self.lines = []
        self.library = None
        self.interfaces = []
        self.coclasses = []
        self.enums = []
        self.imports = []  # (stem, Family) of the families whose interfaces this one builds on

    def interface(self, name):
        for itf in self.interfaces:
            if itf.name == name:
                return itf
        for _, imported in self.imports:
            found = imported.interface(name)
            if found:
                return found
        return None

    def imported(self, name):
        """Whether the interface is described by an imported family."""
        return all(itf.name != name for itf in self.interfaces) and self.interface(name) is not None


def split_params(text):
    """Splits a parameter list at the commas outside brackets."""
    parts, depth, current = [], 0, ""
    for ch in text:
        if ch == "[":
            depth += 1
        elif ch == "]":
            depth -= 1
        if ch == "," and depth == 0:
            parts.append(current.strip())
            current = ""
        else:
            current += ch
    if current.strip():
        parts.append(current.strip())
    return parts


def tokenize(line):
    """Words and double-quoted strings."""
    tokens = []
    for match in re.finditer(r'"((?:[^"\\]|\\.)*)"|(\S+)', line):
        if match.group(1) is not None:
            tokens.append(("string", match.group(1).replace('\\"', '"').replace("\\\\", "\\")))
        else:
            tokens.append(("word", match.group(2)))
    return tokens


def strip_comment(raw):
    """The line without a '#' comment; a '#' inside quotes is text."""
    quoted = False
    for i, ch in enumerate(raw):
        if ch == '"':
            quoted = not quoted
        elif ch == "#" and not quoted:
            return raw[:i]
    return raw


def parse_guid(text, where):
    match = GUID_RE.match(text)
    if not match:
        raise DescriptionError(f"{where}: malformed GUID {text}")
    return match.group(1).upper()


def parse_param(text, where):
    match = PARAM_RE.match(text.strip())
    if not match:
        raise DescriptionError(f"{where}: cannot read parameter '{text}'")
    flags = [f.strip() for f in match.group(1).split(",") if f.strip()]
    for flag in flags:
        if flag not in ("in", "out", "retval"):
            raise DescriptionError(f"{where}: unknown parameter attribute '{flag}'")
    type_name = " ".join(match.group(2).split())
    stars = len(match.group(3))
    name = match.group(4)
    if type_name not in TYPES and (not NAME_RE.match(type_name) or stars == 0):
        raise DescriptionError(f"{where}: unknown type '{type_name}'")
    if "in" not in flags and "out" not in flags:
        raise DescriptionError(f"{where}: parameter '{name}' has no direction")
    if "retval" in flags and "out" not in flags:
        raise DescriptionError(f"{where}: retval parameter '{name}' must be [out]")
    param = Param(name, type_name, flags)
    expected = (1 if param.is_interface else 0) + (1 if param.is_out else 0)
    if stars != expected:
        raise DescriptionError(f"{where}: parameter '{name}' should have {expected} '*'")
    return param


def parse(path):
    family = Family()
    block = None
    with open(path, encoding="utf-8") as f:
        lines = f.readlines()
    for number, raw in enumerate(lines, 1):
        where = f"{os.path.basename(path)}:{number}"
        line = strip_comment(raw).strip()
        if not line:
            continue
        tokens = tokenize(line)
        words = [t[1] for t in tokens]
        head = words[0]

        if block is None:
            if head == "lines":
                family.lines = words[1:]
            elif head == "import":
                if len(words) != 2:
                    raise DescriptionError(f"{where}: expected 'import <family>.itf'")
                imported_path = os.path.join(os.path.dirname(os.path.abspath(path)), words[1])
                imported = parse(imported_path)
                check(imported)
                family.imports.append((os.path.splitext(os.path.basename(imported_path))[0], imported))
            elif head == "library":
                if family.library:
                    raise DescriptionError(f"{where}: a family has one library")
                block = family.library = Library(words[1], where)
            elif head == "interface":
                if len(words) < 4 or words[2] != ":":
                    raise DescriptionError(f"{where}: expected 'interface <Name> : <Base> ...'")
                block = Interface(words[1], words[3], words[4:], where)
                family.interfaces.append(block)
            elif head == "coclass":
                block = CoClass(words[1], words[2:], where)
                family.coclasses.append(block)
            elif head == "enum":
                if len(words) != 2 or not NAME_RE.match(words[1]):
                    raise DescriptionError(f"{where}: expected 'enum <Name>'")
                block = Enum(words[1], where)
                family.enums.append(block)
            else:
                raise DescriptionError(f"{where}: unexpected '{head}'")
            continue

        if head == "end":
            block = None
            continue

        if isinstance(block, Enum):
            match = ENUM_VALUE_RE.match(line)
            if not match:
                raise DescriptionError(f"{where}: expected '<Name> = <number>'")
            if any(name == match.group(1) for name, _ in block.values):
                raise DescriptionError(f"{where}: '{match.group(1)}' named twice")
            block.values.append((match.group(1), int(match.group(2), 0)))
        elif head in family.lines:
            parse_line_identity(block, tokens, head, where)
        elif head == "help":
            if tokens[1][0] != "string":
                raise DescriptionError(f"{where}: help needs a quoted text")
            for product_line in family.lines:
                block.help.setdefault(product_line, tokens[1][1])
        elif isinstance(block, Interface) and MEMBER_RE.match(line):
            block.members.append(parse_member(line, where))
        elif isinstance(block, CoClass) and head in ("default", "implements"):
            if head == "default":
                if block.default:
                    raise DescriptionError(f"{where}: two default interfaces")
                block.default = words[1]
            block.interfaces.append(words[1])
        else:
            raise DescriptionError(f"{where}: cannot read '{line}'")
    if block is not None:
        raise DescriptionError(f"{path}: missing 'end'")
    return family


def parse_line_identity(block, tokens, product_line, where):
    rest = tokens[1:]
    if rest and rest[0] == ("word", "help"):
        if len(rest) != 2 or rest[1][0] != "string":
            raise DescriptionError(f"{where}: expected '{product_line} help \"…\"'")
        block.help[product_line] = rest[1][1]
        return
    if not rest:
        raise DescriptionError(f"{where}: missing GUID")
    guid = parse_guid(rest[0][1], where)
    if isinstance(block, Library):
        identity = {"guid": guid, "major": 1, "minor": 0, "lcid": 0, "help": ""}
        i = 1
        while i < len(rest):
            key = rest[i][1]
            if i + 1 >= len(rest):
                raise DescriptionError(f"{where}: '{key}' needs a value")
            value = rest[i + 1][1]
            if key == "version":
                major, _, minor = value.partition(".")
                identity["major"], identity["minor"] = int(major), int(minor or 0)
            elif key == "lcid":
                identity["lcid"] = int(value, 0)
            elif key == "help":
                identity["help"] = value
            else:
                raise DescriptionError(f"{where}: unknown library key '{key}'")
            i += 2
        block.identity[product_line] = identity
    else:
        if len(rest) != 1:
            raise DescriptionError(f"{where}: expected '{product_line} {{GUID}}'")
        if product_line in block.guids:
            raise DescriptionError(f"{where}: second GUID for line {product_line}")
        block.guids[product_line] = guid


def parse_member(line, where):
    match = MEMBER_RE.match(line)
    slot = int(match.group(1))
    dispid = None if match.group(2) == "-" else int(match.group(2), 0)
    kind = match.group(3)
    if kind not in KINDS:
        raise DescriptionError(f"{where}: unknown member kind '{kind}'")
    params = [parse_param(p, where) for p in split_params(match.group(5))]
    return Member(slot, dispid, kind, match.group(4), params, where)


def check(family):
    if not family.lines:
        raise DescriptionError("no 'lines' statement")
    if not family.library:
        raise DescriptionError("no library")
    for product_line in family.lines:
        if product_line not in family.library.identity:
            raise DescriptionError(f"{family.library.where}: library has no identity for {product_line}")
        for stem, imported in family.imports:
            if product_line not in imported.lines:
                raise DescriptionError(f"imported {stem} has no product line {product_line}")

    names = set()
    for itf in family.interfaces:
        if itf.name in names or not NAME_RE.match(itf.name) or family.imported(itf.name):
            raise DescriptionError(f"{itf.where}: duplicate or bad interface name {itf.name}")
        names.add(itf.name)
    for cls in family.coclasses:
        if cls.name in names:
            raise DescriptionError(f"{cls.where}: duplicate name {cls.name}")
        names.add(cls.name)

    for product_line in family.lines:
        seen = {}
        for block in family.interfaces + family.coclasses:
            guid = block.guids.get(product_line)
            if guid is None:
                raise DescriptionError(f"{block.where}: {block.name} has no GUID for {product_line}")
            if guid in seen:
                raise DescriptionError(f"{block.where}: {block.name} reuses the GUID of {seen[guid]}")
            seen[guid] = block.name

    resolved = {}
    for itf in family.interfaces:
        check_interface(family, itf, resolved)

    for cls in family.coclasses:
        if not cls.default:
            raise DescriptionError(f"{cls.where}: {cls.name} has no default interface")
        for name in cls.interfaces:
            if not family.interface(name):
                raise DescriptionError(f"{cls.where}: {cls.name} implements unknown {name}")
        if len(set(cls.interfaces)) != len(cls.interfaces):
            raise DescriptionError(f"{cls.where}: {cls.name} lists an interface twice")


def first_slot(family, itf):
    if itf.base == "IUnknown":
        return 3
    if itf.base == "IDispatch":
        return 7
    base = family.interface(itf.base)
    if base is None:
        raise DescriptionError(f"{itf.where}: unknown base {itf.base}")
    members = all_members(family, base)
    return (members[-1].slot + 1) if members else first_slot(family, base)


def all_members(family, itf):
    """The members of an interface in slot order, its bases' first."""
    if itf.base in ("IUnknown", "IDispatch"):
        return list(itf.members)
    return all_members(family, family.interface(itf.base)) + list(itf.members)


def dispatch_based(family, itf):
    while itf.base not in ("IUnknown", "IDispatch"):
        itf = family.interface(itf.base)
    return itf.base == "IDispatch"


def check_interface(family, itf, resolved):
    order = family.interfaces.index(itf)
    if itf.base not in ("IUnknown", "IDispatch") and not family.imported(itf.base):
        base = family.interface(itf.base)
        if base is None or family.interfaces.index(base) > order:
            raise DescriptionError(f"{itf.where}: base {itf.base} must be described before {itf.name}")
    if itf.dual and not dispatch_based(family, itf):
        raise DescriptionError(f"{itf.where}: a dual interface derives from IDispatch")
    slot = first_slot(family, itf)
    for member in itf.members:
        if member.slot != slot:
            raise DescriptionError(f"{member.where}: {member.name} is in slot {member.slot}, expected {slot}")
        slot += 1
        if dispatch_based(family, itf) and member.dispid is None:
            raise DescriptionError(f"{member.where}: {member.name} needs a dispatch id")
        if not dispatch_based(family, itf) and member.dispid is not None:
            raise DescriptionError(f"{member.where}: members of IUnknown-based interfaces have no dispatch id")
        for p in member.params:
            if p.vt is not None:
                continue
            described = family.interface(p.type_name)
            if described is None:
                raise DescriptionError(f"{member.where}: unknown type '{p.type_name}'")
            if not p.is_out or p.is_in:
                # Invoke hands [in] objects over as IDispatch or IUnknown,
                # which only a QueryInterface may turn into this interface.
                raise DescriptionError(f"{member.where}: interface type '{p.type_name}' is for [out] parameters only")
            p.vt = "VT_DISPATCH" if dispatch_based(family, described) else "VT_UNKNOWN"
        names = [p.name for p in member.params]
        if len(set(n.lower() for n in names)) != len(names):
            raise DescriptionError(f"{member.where}: parameter names repeat")
        for i, p in enumerate(member.params):
            if p.is_retval and i != len(member.params) - 1:
                raise DescriptionError(f"{member.where}: retval must be the last parameter")
        retval = member.params and member.params[-1].is_retval
        if member.kind == "propget" and not retval:
            raise DescriptionError(f"{member.where}: propget needs an [out, retval] parameter")
        if member.kind in ("propput", "propputref"):
            if not member.params or any(p.is_out for p in member.params):
                raise DescriptionError(f"{member.where}: {member.kind} takes [in] parameters only")

    groups = {}
    for member in all_members(family, itf):
        if member.dispid is not None:
            groups.setdefault(member.dispid, []).append(member)
    for dispid, group in groups.items():
        if len(group) == 1:
            continue
        kinds = [m.kind for m in group]
        if ("method" in kinds or len(set(kinds)) != len(kinds)
                or len(set(m.name for m in group)) != 1):
            raise DescriptionError(f"{group[-1].where}: dispatch id 0x{dispid:x} is also {group[0].name}")
    resolved[itf.name] = True


# ---------------------------------------------------------------- output

def guid_expr(guid):
    return f'mv::MakeGuid("{guid}")'


def cxx_param(p):
    base = p.cxx
    return f"{base}* {p.name}" if p.is_out else f"{base} {p.name}"


def imported_coclass_names(family):
    names = set()
    for _, imported in family.imports:
        names |= {cls.name for cls in imported.coclasses} | imported_coclass_names(imported)
    return names


def clsid_symbol(family, cls):
    """CLSID_<name>, or CLSID_<library>_<name> when an imported family has a coclass of that name."""
    if cls.name in imported_coclass_names(family):
        return f"CLSID_{family.library.name}_{cls.name}"
    return f"CLSID_{cls.name}"


def cxx_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def write_file(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def header(family, stem, product_line, source_name):
    lib = family.library
    ident = lib.identity[product_line]
    out = []
    out.append("#pragma once")
    out.append(f"// Generated from interfaces/{source_name} for the {product_line} product line; do not edit.")
    out.append("")
    out.append('#include "platform/com/dispatch.h"')
    out.append('#include "platform/com/guid.h"')
    out.append('#include "platform/com/unknown.h"')
    out.append('#include "platform/com/variant.h"')
    for imported_stem, _ in family.imports:
        out.append(f'#include "interfaces/{imported_stem}.h"')
    out.append("")
    out.append(f"// Type library {lib.name} {ident['major']}.{ident['minor']}")
    out.append(f"inline constexpr GUID LIBID_{lib.name} = {guid_expr(ident['guid'])};")
    out.append("")
    for cls in family.coclasses:
        out.append(f"inline constexpr CLSID {clsid_symbol(family, cls)} = {guid_expr(cls.guids[product_line])};")
    out.append("")
    for enum in family.enums:
        values = ", ".join(f"{name} = {value}" for name, value in enum.values)
        out.append(f"enum {enum.name} : LONG {{ {values} }};")
    if family.enums:
        out.append("")
    for itf in family.interfaces:
        out.append(f"struct {itf.name};")
    out.append("")
    for itf in family.interfaces:
        guid = itf.guids[product_line]
        out.append(f"inline constexpr IID IID_{itf.name} = {guid_expr(guid)};")
        out.append("")
        out.append(f"struct {itf.name} : {itf.base} {{")
        for member in itf.members:
            params = ", ".join(cxx_param(p) for p in member.params)
            out.append(f"    virtual HRESULT {member.cxx_name}({params}) = 0;")
        out.append("};")
        out.append(f'MV_INTERFACE_ID({itf.name}, "{guid}")')
        out.append("")
    anchor = proxies_symbol(stem)
    out.append("// Every user of these interfaces links their proxies, so that they can")
    out.append("// cross into other processes.")
    out.append(f"namespace mv::interfaces::{product_line} {{ extern const int {anchor}; }}")
    out.append(f"[[gnu::used]] static const int* const {anchor}Anchor = &mv::interfaces::{product_line}::{anchor};")
    out.append("")
    return "\n".join(out)


def dispatch_header(family, stem, product_line, source_name):
    lib = family.library
    out = []
    out.append("#pragma once")
    out.append(f"// Generated from interfaces/{source_name} for the {product_line} product line; do not edit.")
    out.append("// Member tables of the interfaces, for IDispatch and type information.")
    out.append("")
    out.append(f'#include "interfaces/{stem}.h"')
    for imported_stem, _ in family.imports:
        out.append(f'#include "interfaces/{imported_stem}_dispatch.h"')
    out.append('#include "platform/atl/dispatch/interface_info.h"')
    out.append("")
    out.append("namespace mv::atl {")
    out.append("")
    for itf in family.interfaces:
        out.append("template <>")
        out.append(f"struct InterfaceMetadata<{itf.name}> {{")
        out.append("    static const InterfaceInfo info;")
        out.append("};")
    out.append("")
    out.append("}  // namespace mv::atl")
    out.append("")
    out.append("namespace mv::interfaces {")
    out.append(f"// The type library {lib.name}: its identity, interfaces and classes.")
    out.append(f"extern const mv::atl::TypeLibraryInfo k{lib.name};")
    out.append("}  // namespace mv::interfaces")
    out.append("")
    return "\n".join(out)


def proxies_symbol(stem):
    return f"k{stem.capitalize()}Proxies"


def proxy_classes(family, stem, product_line):
    """One proxy class per interface: each method hands its arguments to the
    connection, IDispatch is answered here from the metadata."""
    out = []
    out.append("namespace {")
    out.append("")
    for itf in family.interfaces:
        members = all_members(family, itf)
        info = f"mv::atl::InterfaceMetadata<{itf.name}>::info"
        cls = f"Proxy_{itf.name}"
        out.append(f"class {cls} final : public {itf.name}, public mv::com::InterfaceProxy {{")
        out.append("public:")
        out.append(f"    explicit {cls}(mv::com::ProxyManager* manager) : InterfaceProxy(manager, &{info}) {{}}")
        out.append(f"    IUnknown* ProxyInterface() override {{ return static_cast<{itf.name}*>(this); }}")
        out.append("    HRESULT QueryInterface(REFIID riid, void** object) override {")
        out.append("        return ProxyOuter()->QueryInterface(riid, object);")
        out.append("    }")
        out.append("    ULONG AddRef() override { return ProxyOuter()->AddRef(); }")
        out.append("    ULONG Release() override { return ProxyOuter()->Release(); }")
        if dispatch_based(family, itf):
            out.append("    HRESULT GetTypeInfoCount(UINT* count) override {")
            out.append("        if (!count) return E_INVALIDARG;")
            out.append("        *count = 1;")
            out.append("        return S_OK;")
            out.append("    }")
            out.append("    HRESULT GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {")
            out.append("        if (!info) return E_INVALIDARG;")
            out.append("        *info = nullptr;")
            out.append("        if (index != 0) return DISP_E_BADINDEX;")
            out.append("        return mv::atl::CreateInterfaceTypeInfo(ProxyInfo(), info);")
            out.append("    }")
            out.append("    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {")
            out.append("        return mv::atl::IdsOfNamesFromMetadata(ProxyInfo(), riid, names, count, ids);")
            out.append("    }")
            out.append("    HRESULT Invoke(DISPID member, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,")
            out.append("                   EXCEPINFO* exception, UINT* argumentError) override {")
            out.append(f"        return mv::atl::InvokeFromMetadata(ProxyInfo(), static_cast<{itf.name}*>(this), member, riid, flags,")
            out.append("                                           params, result, exception, argumentError);")
            out.append("    }")
        for index, member in enumerate(members):
            params = ", ".join(cxx_param(p) for p in member.params)
            out.append(f"    HRESULT {member.cxx_name}({params}) override {{")
            if member.params:
                args = ", ".join(p.name if p.is_out else f"&{p.name}" for p in member.params)
                out.append(f"        void* const args[] = {{{args}}};")
                out.append(f"        return ProxyCall({index}, args);")
            else:
                out.append(f"        return ProxyCall({index}, nullptr);")
            out.append("    }")
        out.append("};")
        out.append("")
    out.append("}  // namespace")
    out.append("")
    symbol = proxies_symbol(stem)
    out.append(f"namespace mv::interfaces::{product_line} {{")
    out.append("")
    out.append(f"extern const int {symbol};")
    out.append(f"const int {symbol} = [] {{")
    for itf in family.interfaces:
        out.append(f"    mv::com::RegisterInterfaceProxy(&mv::atl::InterfaceMetadata<{itf.name}>::info,")
        out.append(f"                                    [](mv::com::ProxyManager* manager) -> mv::com::InterfaceProxy* {{")
        out.append(f"                                        return new Proxy_{itf.name}(manager);")
        out.append("                                    });")
    out.append(f"    return {len(family.interfaces)};")
    out.append("}();")
    out.append("")
    out.append(f"}}  // namespace mv::interfaces::{product_line}")
    out.append("")
    return out


def type_flags(itf, family):
    flags = []
    if itf.dual:
        flags += ["TYPEFLAG_FDUAL", "TYPEFLAG_FOLEAUTOMATION"]
    if dispatch_based(family, itf):
        flags.append("TYPEFLAG_FDISPATCHABLE")
    if itf.hidden:
        flags.append("TYPEFLAG_FHIDDEN")
    return " | ".join(flags) if flags else "0"


def dispatch_source(family, stem, product_line, source_name):
    lib = family.library
    ident = lib.identity[product_line]
    out = []
    out.append(f"// Generated from interfaces/{source_name} for the {product_line} product line; do not edit.")
    out.append("")
    out.append(f'#include "interfaces/{stem}_dispatch.h"')
    out.append('#include "platform/atl/dispatch/dispatch_from_metadata.h"')
    out.append('#include "platform/atl/dispatch/metadata_type_info.h"')
    out.append('#include "platform/com/remote/remote.h"')
    out.append("")
    out.append("namespace {")
    out.append("")
    out.append("using mv::atl::InterfaceInfo;")
    out.append("using mv::atl::MemberInfo;")
    out.append("using mv::atl::MemberKind;")
    out.append("using mv::atl::ParamInfo;")
    out.append("using mv::atl::kParamIn;")
    out.append("using mv::atl::kParamOut;")
    out.append("using mv::atl::kParamRetval;")
    out.append("")
    for itf in family.interfaces:
        members = all_members(family, itf)
        if not members:
            continue
        out.append(f"// {itf.name}")
        for member in members:
            tag = f"{itf.name}_{member.cxx_name}"
            args = []
            for i, p in enumerate(member.params):
                pointer = f"static_cast<{p.cxx}*>(args[{i}])"
                args.append(pointer if p.is_out else f"*{pointer}")
            arg_name = "args" if member.params else "/*args*/"
            out.append(f"HRESULT Call_{tag}(IUnknown* self, void* const* {arg_name}) {{")
            # self is the interface pointer itself, not an IUnknown subobject of
            # it: the object behind it may be any class that lays out these
            # slots (another product line's, a protocol's), so no downcast.
            out.append(f"    return reinterpret_cast<{itf.name}*>(self)->{member.cxx_name}({', '.join(args)});")
            out.append("}")
            if member.params:
                out.append(f"constexpr ParamInfo kParams_{tag}[] = {{")
                for p in member.params:
                    flags = []
                    if p.is_in:
                        flags.append("kParamIn")
                    if p.is_out:
                        flags.append("kParamOut")
                    if p.is_retval:
                        flags.append("kParamRetval")
                    out.append(f'    {{"{p.name}", {p.vt}, {" | ".join(flags)}}},')
                out.append("};")
        out.append(f"constexpr MemberInfo kMembers_{itf.name}[] = {{")
        for member in members:
            tag = f"{itf.name}_{member.cxx_name}"
            dispid = "DISPID_UNKNOWN" if member.dispid is None else f"0x{member.dispid:x}"
            params = f"kParams_{tag}" if member.params else "nullptr"
            out.append(f'    {{"{member.name}", {dispid}, MemberKind::{KINDS[member.kind]}, {member.slot}, '
                       f"{params}, {len(member.params)}, &Call_{tag}}},")
        out.append("};")
        out.append("")
    out.append("}  // namespace")
    out.append("")
    out.append("namespace mv::atl {")
    out.append("")
    for itf in family.interfaces:
        members = all_members(family, itf)
        slots = (members[-1].slot + 1) if members else first_slot(family, itf)
        table = f"kMembers_{itf.name}" if members else "nullptr"
        help_text = itf.help.get(product_line)
        help_expr = cxx_string(help_text) if help_text else "nullptr"
        out.append(f"const InterfaceInfo InterfaceMetadata<{itf.name}>::info = {{")
        out.append(f'    "{itf.name}", &IID_{itf.name}, "{itf.base}", {type_flags(itf, family)}, '
                   f"{table}, {len(members)}, {slots}, {help_expr}, &mv::interfaces::k{lib.name}}};")
    out.append("")
    out.append("}  // namespace mv::atl")
    out.append("")
    out.append("namespace {")
    out.append("")
    listed = [itf for itf in family.interfaces if not itf.unlisted]
    out.append("const mv::atl::InterfaceInfo* const kInterfaces[] = {")
    for itf in listed:
        out.append(f"    &mv::atl::InterfaceMetadata<{itf.name}>::info,")
    out.append("};")
    out.append("")
    for cls in family.coclasses:
        out.append(f"const mv::atl::InterfaceInfo* const kImplemented_{cls.name}[] = {{")
        ordered = [cls.default] + [n for n in cls.interfaces if n != cls.default]
        for name in ordered:
            out.append(f"    &mv::atl::InterfaceMetadata<{name}>::info,")
        out.append("};")
    out.append("")
    out.append("const mv::atl::CoClassInfo kCoClasses[] = {")
    for cls in family.coclasses:
        flags = []
        if cls.creatable:
            flags.append("TYPEFLAG_FCANCREATE")
        if cls.hidden:
            flags.append("TYPEFLAG_FHIDDEN")
        help_text = cls.help.get(product_line)
        help_expr = cxx_string(help_text) if help_text else "nullptr"
        ordered = [cls.default] + [n for n in cls.interfaces if n != cls.default]
        out.append(f'    {{"{cls.name}", &{clsid_symbol(family, cls)}, {" | ".join(flags) if flags else "0"}, '
                   f"kImplemented_{cls.name}, {len(ordered)}, {help_expr}}},")
    out.append("};")
    out.append("")
    out.append("}  // namespace")
    out.append("")
    out.append("namespace mv::interfaces {")
    out.append("")
    out.append(f"const mv::atl::TypeLibraryInfo k{lib.name} = {{")
    out.append(f'    "{lib.name}", &LIBID_{lib.name}, {ident["major"]}, {ident["minor"]}, 0x{ident["lcid"]:x}, '
               f"{cxx_string(ident['help'])},")
    out.append(f"    kInterfaces, {len(listed)}, kCoClasses, {len(family.coclasses)}}};")
    out.append("")
    out.append("}  // namespace mv::interfaces")
    out.append("")
    out += proxy_classes(family, stem, product_line)
    return "\n".join(out)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--line", help="product line whose GUIDs to use")
    parser.add_argument("--out", help="folder that receives interfaces/<family>.h …")
    parser.add_argument("--check", action="store_true",
                        help="only check every description and report each one's first fault")
    parser.add_argument("descriptions", nargs="+")
    args = parser.parse_args(argv)
    if not args.check and not (args.line and args.out):
        parser.error("--line and --out are needed unless --check is given")
    failed = False
    for path in args.descriptions:
        try:
            family = parse(path)
            check(family)
            if args.check:
                continue
            if args.line not in family.lines:
                raise DescriptionError(f"{path}: no product line '{args.line}'")
            stem = os.path.splitext(os.path.basename(path))[0]
            source_name = os.path.basename(path)
            folder = os.path.join(args.out, "interfaces")
            write_file(os.path.join(folder, f"{stem}.h"), header(family, stem, args.line, source_name))
            write_file(os.path.join(folder, f"{stem}_dispatch.h"),
                       dispatch_header(family, stem, args.line, source_name))
            write_file(os.path.join(folder, f"{stem}_dispatch.cpp"),
                       dispatch_source(family, stem, args.line, source_name))
        except DescriptionError as error:
            message = str(error)
            if not message.startswith(os.path.basename(path)):
                message = f"{os.path.basename(path)}: {message}"
            print(f"generate_interfaces: {message}", file=sys.stderr)
            failed = True
            if not args.check:
                break
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

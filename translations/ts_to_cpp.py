#!/usr/bin/env python3
"""Writes the program's translations (quilmark_zh_CN.ts, quilmark_en.ts) as a C++ table, for a
front end that has no Qt (the browser page): ts_to_cpp.py OUT.cpp ZH.ts EN.ts"""
import sys
import xml.etree.ElementTree as ET


def messages(path):
    for message in ET.parse(path).getroot().iter("message"):
        yield message.findtext("source") or "", message.findtext("translation") or ""


def literal(text):
    out = ['"']
    for byte in text.encode("utf-8"):
        c = chr(byte)
        if c in '"\\':
            out.append("\\" + c)
        elif 32 <= byte < 127:
            out.append(c)
        else:
            out.append('\\%03o' % byte)
    out.append('"')
    return "".join(out)


out, zh, en = sys.argv[1:4]
with open(out, "w") as f:
    f.write("// Made by translations/ts_to_cpp.py from translations/quilmark_*.ts; do not edit.\n")
    f.write('#include "app/translations_table.h"\n\n')
    for name, path in (("kChinese", zh), ("kEnglish", en)):
        f.write("static const TranslationEntry %s[] = {\n" % name)
        for source, translation in messages(path):
            f.write("    {%s, %s},\n" % (literal(source), literal(translation)))
        f.write("};\n\n")
    f.write("std::span<const TranslationEntry> TranslationTable(bool chinese) {\n"
            "    if (chinese) return kChinese;\n    return kEnglish;\n}\n")

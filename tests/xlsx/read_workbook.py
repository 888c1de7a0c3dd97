"""Prints what a workbook holds as JSON, read by a real reader (openpyxl).

Usage: read_workbook.py FILE
"""
import datetime
import html
import json
import re
import sys
import zipfile

import openpyxl


def colour(c):
    return c.rgb if c is not None and c.type == "rgb" else None


def value_of(v):
    if isinstance(v, (datetime.datetime, datetime.date)):
        return v.isoformat()
    return v


def cell_of(c, formula):
    return {
        "value": value_of(c.value),
        "formula": formula.value if formula.data_type == "f" else None,
        "type": c.data_type,
        "format": c.number_format,
        "font": c.font.name,
        "size": c.font.sz,
        "bold": bool(c.font.b),
        "color": colour(c.font.color),
        "fill": colour(c.fill.fgColor) if c.fill.fill_type == "solid" else None,
    }


def xml_text(path, part, element):
    """An element's text as the file holds it, with header codes unparsed."""
    with zipfile.ZipFile(path) as book:
        xml = book.read(part).decode()
    found = re.search(r"<%s>(.*?)</%s>" % (element, element), xml, re.S)
    return html.unescape(found.group(1)) if found else None


def page_of(sheet, path):
    setup = sheet.page_setup
    fit = sheet.sheet_properties.pageSetUpPr
    return {
        "orientation": setup.orientation,
        "paper": setup.paperSize,
        "fitToPage": bool(fit.fitToPage) if fit else False,
        # The format leaves out a width of 1, its default.
        "fitToWidth": setup.fitToWidth if setup.fitToWidth is not None else 1,
        "fitToHeight": setup.fitToHeight,
        "titleRows": sheet.print_title_rows,
        "header": xml_text(path, "xl/worksheets/sheet1.xml", "oddHeader"),
        "footer": xml_text(path, "xl/worksheets/sheet1.xml", "oddFooter"),
    }


def properties_of(book, path):
    p = book.properties
    return {
        "title": p.title,
        "subject": p.subject,
        "author": p.creator,
        "comments": p.description,
        "created": p.created.isoformat() if p.created else None,
        "company": xml_text(path, "docProps/app.xml", "Company"),
    }


def main(path):
    # The values a reader that does not calculate sees, and the formulas.
    book = openpyxl.load_workbook(path, data_only=True)
    formulas = openpyxl.load_workbook(path).worksheets[0]
    sheet = book.worksheets[0]
    rows = []
    for index, (row, formula_row) in enumerate(zip(sheet.iter_rows(), formulas.iter_rows()),
                                               start=1):
        rows.append({
            "level": sheet.row_dimensions[index].outline_level,
            "cells": [cell_of(c, f) for c, f in zip(row, formula_row)],
        })
    widths = {k: v.width for k, v in sheet.column_dimensions.items()}
    print(json.dumps({
        "sheets": book.sheetnames,
        "freeze": sheet.freeze_panes,
        "summaryBelow": sheet.sheet_properties.outlinePr.summaryBelow
        if sheet.sheet_properties.outlinePr else None,
        "widths": widths,
        "rows": rows,
        "page": page_of(sheet, path),
        "properties": properties_of(book, path),
    }))


main(sys.argv[1])

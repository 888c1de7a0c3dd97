"""Recalculates a workbook in LibreOffice, changes cells, recalculates again.

Usage: recalculate.py FILE [ROW,COLUMN,DELTA ...]   (rows and columns from 0)

Prints {"before": [[value, ...], ...], "after": [[...]]}: the first sheet's
values after a forced recalculation, and again after each named cell was
increased by its delta. One LibreOffice runs for all of it, with a profile
of its own so that parallel runs do not share one.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

import uno
from com.sun.star.beans import PropertyValue


def start_office(profile, pipe):
    return subprocess.Popen(
        ["soffice", "--headless", "--invisible", "--norestore", "--nologo", "--nodefault",
         "-env:UserInstallation=" + uno.systemPathToFileUrl(profile),
         "--accept=pipe,name=%s;urp;StarOffice.ComponentContext" % pipe],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def connect(pipe, office):
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext(
        "com.sun.star.bridge.UnoUrlResolver", local)
    deadline = time.monotonic() + 120
    while True:
        try:
            return resolver.resolve(
                "uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
        except Exception:
            if office.poll() is not None or time.monotonic() > deadline:
                raise
            time.sleep(0.2)


def values(sheet):
    cursor = sheet.createCursor()
    cursor.gotoEndOfUsedArea(False)
    end = cursor.getRangeAddress()
    block = sheet.getCellRangeByPosition(0, 0, end.EndColumn, end.EndRow)
    return [list(row) for row in block.getDataArray()]


def recalculate(context, path, edits):
    desktop = context.ServiceManager.createInstanceWithContext(
        "com.sun.star.frame.Desktop", context)
    hidden = PropertyValue()
    hidden.Name, hidden.Value = "Hidden", True
    document = desktop.loadComponentFromURL(
        uno.systemPathToFileUrl(os.path.abspath(path)), "_blank", 0, (hidden,))
    try:
        sheet = document.Sheets.getByIndex(0)
        document.calculateAll()
        before = values(sheet)
        for row, column, delta in edits:
            cell = sheet.getCellByPosition(column, row)
            cell.setValue(cell.getValue() + delta)
        document.calculateAll()
        return {"before": before, "after": values(sheet)}
    finally:
        document.close(True)


def main(path, edit_args):
    edits = [(int(r), int(c), float(d)) for r, c, d in (a.split(",") for a in edit_args)]
    profile = tempfile.mkdtemp(prefix="wtalvor-office-")
    pipe = os.path.basename(profile)
    office = start_office(profile, pipe)
    try:
        context = connect(pipe, office)
        result = recalculate(context, path, edits)
        try:
            context.ServiceManager.createInstanceWithContext(
                "com.sun.star.frame.Desktop", context).terminate()
        except Exception:
            pass  # the bridge closes as the office ends
        print(json.dumps(result))
    finally:
        try:
            office.wait(timeout=30)
        except subprocess.TimeoutExpired:
            office.kill()
            office.wait()
        shutil.rmtree(profile, ignore_errors=True)


main(sys.argv[1], sys.argv[2:])

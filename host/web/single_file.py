#!/usr/bin/env python3
"""Makes retrace.html, the page in one file, from the page in FOLDER: index.html with
its style sheet, its scripts, the module's JavaScript, the .wasm (base64), the sound
worklet and the icon inlined, so that it opens from a file or an attachment with no
server at all. The link preview stays a file beside it: only a server's page is
previewed."""
import base64
import json
import pathlib
import sys


def script(text):
    # Inside a script element only "</script" ends it; "<\/" means the same to JavaScript.
    return "<script>" + text.replace("</", "<\\/") + "</script>"


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: single_file.py FOLDER")
    folder = pathlib.Path(sys.argv[1])
    page = (folder / "index.html").read_text(encoding="utf-8")
    wasm = base64.b64encode((folder / "retrace.wasm").read_bytes()).decode("ascii")
    worklet = (folder / "sound_worklet.js").read_text(encoding="utf-8")
    icon = "data:image/png;base64," + base64.b64encode((folder / "icon.png").read_bytes()).decode("ascii")
    parts = {
        # Inside the file already: nothing to fetch early.
        '<link rel="preload" href="retrace.wasm" as="fetch" type="application/wasm" crossorigin>\n': '',
        '<link rel="icon" type="image/png" href="icon.png">':
            f'<link rel="icon" type="image/png" href="{icon}">',
        '<link rel="apple-touch-icon" href="icon.png">': f'<link rel="apple-touch-icon" href="{icon}">',
        '<link rel="stylesheet" href="page.css">':
            "<style>" + (folder / "page.css").read_text(encoding="utf-8") + "</style>",
        '<script src="retrace.js"></script>':
            script((folder / "retrace.js").read_text(encoding="utf-8")),
        # The served page fetches the PNG writer at the first picture saved; here it is inside.
        '<script src="page.js"></script>':
            script("window.retraceWasm = '" + wasm + "';\nwindow.retraceWorklet = " +
                   json.dumps(worklet) + ";")
            + "\n" + script((folder / "page.js").read_text(encoding="utf-8"))
            + "\n" + script((folder / "png_file.js").read_text(encoding="utf-8")),
    }
    for tag, inline in parts.items():
        if tag not in page:
            sys.exit(f"single_file.py: {folder / 'index.html'} has no {tag}")
        page = page.replace(tag, inline)
    target = folder / "retrace.html"
    temporary = folder / "retrace.html.new"
    temporary.write_text(page, encoding="utf-8")
    temporary.replace(target)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Lists every include of a header from a sibling or a higher layer and fails when there is one.

The layers are the table TSN_LAYERS in cmake/Tessarin.cmake (bottom to top); a folder may include
its own folder and the folders of lower layers. Tests and benchmarks may include anything.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def read_layers():
    text = open(os.path.join(ROOT, 'cmake', 'Tessarin.cmake'), encoding='utf-8').read()
    block = re.search(r'set\(TSN_LAYERS(.*?)\)', text, re.S).group(1)
    layers = {}
    for rank, line in enumerate(re.findall(r'"([^"]+)"', block)):
        for folder in line.split():
            layers[folder] = rank
    return layers


def main():
    layers = read_layers()
    crossings = []
    for folder in sorted(layers):
        base = os.path.join(ROOT, folder)
        for dirpath, _, files in os.walk(base):
            for name in sorted(files):
                if not name.endswith(('.h', '.hpp', '.cpp', '.cc')):
                    continue
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, ROOT)
                with open(path, encoding='utf-8', errors='replace') as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        target = m.group(1).split('/')[0]
                        if target not in layers or target == folder:
                            continue
                        if layers[target] >= layers[folder]:
                            crossings.append(f'{rel}:{number}: includes {m.group(1)} '
                                             f'({target} is not below {folder})')
    for c in crossings:
        print(c)
    if crossings:
        print(f'check-layers: {len(crossings)} include(s) cross the layers upward or sideways', file=sys.stderr)
        return 1
    print('check-layers: every include points down')
    return 0


if __name__ == '__main__':
    sys.exit(main())

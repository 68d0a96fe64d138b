// Every value placed inside a CSS string (a font-family name in a style, an
// @font-face rule, a font-loading descriptor) goes through this one helper,
// so text from a font or the catalogue can never end the string early.

/**
 * The value as a double-quoted CSS string. Backslash and quotes are escaped;
 * line ends, other control characters and the replacement-prone NUL are
 * written as hexadecimal escapes; lone surrogates become U+FFFD.
 */
export function cssString(value: string): string {
  let out = '"';
  for (const char of value.toWellFormed()) {
    const code = char.codePointAt(0)!;
    if (char === '"' || char === "\\") out += "\\" + char;
    else if (code === 0) out += "\\fffd ";
    else if (code < 0x20 || code === 0x7f) out += `\\${code.toString(16)} `;
    else out += char;
  }
  return out + '"';
}

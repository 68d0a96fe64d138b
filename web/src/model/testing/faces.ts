// Faces for the model tests: a plain regular face with what a test changes.
import type { Font } from "../types";

let counter = 0;

export function face(overrides: Partial<Font> = {}): Font {
  counter += 1;
  return {
    id: `00000000-0000-5000-8000-${String(counter).padStart(12, "0")}`,
    path: `/fonts/face-${counter}.ttf`,
    face_index: 0,
    family: "Sample Sans",
    style: "Regular",
    full_name: "Sample Sans Regular",
    postscript_name: "SampleSans-Regular",
    version: "Version 1.000",
    designer: null,
    weight: 400,
    width: 5,
    is_italic: false,
    is_monospaced: false,
    glyph_count: 500,
    is_variable: false,
    axes: [],
    scripts: ["latin"],
    sample_text: "",
    is_active: true,
    is_system_protected: false,
    license: null,
    source: "local",
    file_size: 1000,
    ...overrides,
  };
}

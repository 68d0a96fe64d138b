// The frame every edition view is drawn in, and a copyable block of text.
import type { ReactNode } from "react";
import "./edition.css";

export function EditionViewFrame({ children }: { children: ReactNode }) {
  return <div className="ed-frame">{children}</div>;
}

export function CodeBlock({ title, code, onCopy }: { title: string; code: string; onCopy: (code: string) => void }) {
  return (
    <section className="ed-code">
      <div className="ed-code-head">
        <h2 className="ed-code-title">{title}</h2>
        <button type="button" className="push-button" onClick={() => onCopy(code)}>
          Copy
        </button>
      </div>
      <pre className="vaq-code">{code}</pre>
    </section>
  );
}

import("./chunk-T3st.js").then((m) => m.start());

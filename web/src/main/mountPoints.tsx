// The catalogue browser still names its props by this older address; the
// contract itself lives in components/mountPoints.ts and this file imports
// nothing of the panes, so no circle runs through it.
export type { CatalogBrowserProps } from "../components/mountPoints";

// The attributes and handlers every item of the three library views carries.
import type { DragEvent, MouseEvent } from "react";
import type { FamilyGroup } from "../../model/families";
import { dragPayload, fontsDragType } from "../../model/main/drop";

export interface LibraryViewCallbacks {
  onItemClick: (key: string, event: MouseEvent) => void;
  onItemDoubleClick: (key: string) => void;
  onItemContextMenu: (key: string, event: MouseEvent) => void;
  dragIds: (key: string) => string[];
}

export function libraryItemHandlers(view: LibraryViewCallbacks, family: FamilyGroup) {
  const key = family.key;
  return {
    "data-family-key": key,
    draggable: true,
    onClick: (e: MouseEvent) => {
      e.stopPropagation();
      view.onItemClick(key, e);
    },
    onDoubleClick: () => view.onItemDoubleClick(key),
    onContextMenu: (e: MouseEvent) => {
      e.preventDefault();
      e.stopPropagation();
      view.onItemContextMenu(key, e);
    },
    onDragStart: (e: DragEvent) => {
      e.dataTransfer.setData(fontsDragType, dragPayload(view.dragIds(key)));
      e.dataTransfer.effectAllowed = "copy";
    },
  };
}

/**
 * The one way a failure becomes a message: an error object gives its
 * message, anything else (the backend's plain failure text above all) is
 * converted to text unchanged.
 */
export function errorText(failure: unknown): string {
  if (failure instanceof Error) return failure.message;
  if (typeof failure === "string") return failure;
  try {
    return String(failure);
  } catch {
    // An object whose conversion throws (no prototype, a throwing toString).
    return Object.prototype.toString.call(failure);
  }
}

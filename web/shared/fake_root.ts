// A stand-in for the document root: the attributes and inline CSS variables the theme writes.
export class FakeRoot {
  readonly attributes = new Map<string, string>();
  readonly variables = new Map<string, string>();
  readonly style = {
    setProperty: (name: string, value: string) => void this.variables.set(name, value),
    removeProperty: (name: string) => void this.variables.delete(name),
  };
  setAttribute(name: string, value: string): void {
    this.attributes.set(name, value);
  }
  removeAttribute(name: string): void {
    this.attributes.delete(name);
  }
  as_element(): HTMLElement {
    return this as unknown as HTMLElement;
  }
}

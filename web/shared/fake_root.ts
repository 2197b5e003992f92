// A stand-in for the document root: the attributes and inline CSS variables the theme writes.
export class FakeRoot {
  readonly attributes = new Map<string, string>();
  readonly variables = new Map<string, string>();
  // Every write, to tell a write from a value that was already there.
  writes = 0;
  readonly style = {
    getPropertyValue: (name: string) => this.variables.get(name) ?? "",
    setProperty: (name: string, value: string) => {
      this.writes++;
      this.variables.set(name, value);
    },
    removeProperty: (name: string) => {
      this.writes++;
      this.variables.delete(name);
    },
  };
  getAttribute(name: string): string | null {
    return this.attributes.get(name) ?? null;
  }
  setAttribute(name: string, value: string): void {
    this.writes++;
    this.attributes.set(name, value);
  }
  removeAttribute(name: string): void {
    this.writes++;
    this.attributes.delete(name);
  }
  as_element(): HTMLElement {
    return this as unknown as HTMLElement;
  }
}
